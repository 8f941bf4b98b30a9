#include "platform/posix/posix_console.h"

namespace skarrow {

// No transport for a remote caller is connected yet, so the services answer
// as a port without a FOSSIL: initialising fails (the program falls back to
// the BIOS services and says so), the line is idle with its carrier up until
// a hang-up signal, and nothing is sent or received. With COM port 0 the
// program never calls them at all.
void PosixPlatform::ChooseLine(const LineChoice&) {}

uint16_t PosixPlatform::Int14(uint8_t function, uint8_t, uint16_t) {
  constexpr uint16_t kLineIdle = 0x6000;  // transmitter holding and shift registers empty
  constexpr uint16_t kNoFossil = 0x0000;
  constexpr uint16_t kTimedOut = 0x8000;
  switch (function) {
    case kInt14Init:
      return kNoFossil;
    case kInt14Status: {
      uint16_t status = kLineIdle | kStatusClearToSend;
      if (!console_->Hangup()) status |= kStatusCarrier;
      return status;
    }
    case kInt14Send:
      return kLineIdle;
    case kInt14Receive:
      return kTimedOut;
    default:
      return 0;
  }
}

}  // namespace skarrow
