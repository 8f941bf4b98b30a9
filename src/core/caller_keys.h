#pragma once

#include <cstdint>
#include <deque>

#include "text/key_decoder.h"

namespace skarrow {

// The caller's bytes on their way to the key reader. The cursor and editing
// keys of the caller's terminal come as sequences (ESC [ A), which are taken
// apart as the local keyboard's are; keys already finished wait here for the
// next read. The sysop's chat takes the caller's bytes raw and passes these by.
struct CallerKeys {
  KeyDecoder decoder;
  std::deque<uint8_t> keys;
};

}  // namespace skarrow
