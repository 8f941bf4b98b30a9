// Placeholder until this part is written.
#include "terminal/link.h"
#include "control/door.h"
namespace skarrow {
bool link_open(Door&) { return false; }
void link_close(Door&) {}
void link_send(Door&, uint8_t) {}
uint16_t link_status(Door&) { return 0; }
uint8_t link_receive(Door&) { return 0; }
void link_drain(Door&) {}
void link_watchdog(Door&, bool) {}
}  // namespace skarrow
