// Placeholder until this part is written.
#include "terminal/popup.h"
#include "control/door.h"
namespace skarrow {
uint8_t PopupBox(Door&, int, int, int, std::string_view) { return 0; }
uint8_t ShowTextFile(Door&, const std::string&) { return 0; }
}  // namespace skarrow
