// Placeholder until this part is written.
#include "terminal/output.h"
#include <cstdarg>
#include <cstdio>
#include "control/door.h"
namespace skarrow {
void SendBoth(Door& d, std::string_view t) { d.platform.WriteLocal(t); }
void SendRemote(Door&, std::string_view) {}
void SendCharBoth(Door& d, uint8_t c) { char s[1] = {static_cast<char>(c)}; d.platform.WriteLocal(std::string_view(s, 1)); }
void SendLocal(Door& d, std::string_view t) { d.platform.WriteLocal(t); }
std::string Format(const char* format, ...) { char buf[512]; va_list ap; va_start(ap, format); std::vsnprintf(buf, sizeof buf, format, ap); va_end(ap); return buf; }
}  // namespace skarrow
