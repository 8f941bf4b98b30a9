// Placeholder until this part is written.
#include "terminal/input.h"
#include "control/door.h"
namespace skarrow {
bool CarrierPresent(Door&) { return true; }
bool RemoteByteWaiting(Door&) { return false; }
bool KeyWaiting(Door& d) { return d.platform.LocalKeyWaiting(); }
uint8_t ReadKey(Door& d) { return d.platform.ReadLocalKey(); }
std::string InputLine(Door&, int, int, int) { return {}; }
bool AskYesNo(Door&) { return true; }
}  // namespace skarrow
