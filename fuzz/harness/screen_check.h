#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skarrow::fuzz {

// How a terminal reads the bytes it is sent.
enum class Reads {
  Cp437,     // a BBS caller's terminal: bytes 128-255 are letters
  Utf8,      // a terminal that reads UTF-8: C2 80-C2 9F is a C1 control
  EightBit,  // an 8-bit terminal that is not UTF-8: bytes 128-159 are C1 controls
};

// The first bytes in `stream` that would act on a terminal reading it as
// `reads`, other than the program's own: ESC [ digits and ';' ended by f, H, J
// or m (cursor position, the home after a clear, clear, attributes), BS, CR, LF
// and the bell. So any other
// ESC (OSC, DCS, APC, a CSI of another kind), any other C0 byte, DEL, and the
// C1 controls of that kind of terminal count. `sysops` holds the bytes of the
// sysop's own files (maps, text screens), which reach the screens as written:
// a finding that starts with a byte found in them is passed over (such a byte
// is followed on the screen by whatever the program draws next, so only its
// first byte can be matched). Empty when nothing acts.
std::string ForeignControl(std::string_view stream, Reads reads, std::string_view sysops = {});

// Checks what both screens received: the caller's stream read as CP437 and as
// UTF-8, and the local stream after the console's translation for a UTF-8 and
// for an 8-bit terminal. `sysops` is passed over on both screens (see above);
// `callersOwn` only on the caller's: the bytes the caller typed in the chat,
// which go back to the caller's own terminal as typed. A finding is a
// FuzzFailure.
void CheckScreens(std::string_view local, std::string_view remote, std::string_view sysops = {},
                  std::string_view callersOwn = {});

// The first byte of `text` that would act on a terminal or be no character
// there, for text that should be plain (a log line, the words of a node's
// answer): anything but printable ASCII and line feeds, and beyond ASCII
// whole UTF-8 characters other than C1 controls where the terminal reads
// UTF-8 (`utf8`), bytes 160-255 on another. npos when there is none.
std::size_t NotPlain(std::string_view text, bool utf8);

}  // namespace skarrow::fuzz
