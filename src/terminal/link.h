#pragma once

#include <cstdint>

namespace skarrow {

struct Door;

// The serial link over the INT 14h services of the platform. With COM port 0
// every operation does nothing and makes no call.
bool link_open(Door& door);
void link_close(Door& door);
void link_send(Door& door, uint8_t byte);
uint16_t link_status(Door& door);
uint8_t link_receive(Door& door);
void link_drain(Door& door);
void link_watchdog(Door& door, bool on);

}  // namespace skarrow
