#include "terminal/output.h"

#include <string_view>

#include "core/door.h"
#include "core/rules.h"
#include "terminal/link.h"
#include "text/local_text.h"

namespace skarrow {

namespace {

void SendLineEnd(Door& door) {
  link_send(door, kCarriageReturn);
  if (door.caller.lineFeeds) link_send(door, kLineFeed);
}

}  // namespace

void SendBoth(Door& door, std::string_view text) {
  if (text.empty()) return;
  door.platform.WriteLocal(text);
  SendRemote(door, text);
}

void SendRemote(Door& door, std::string_view text) {
  if (door.caller.comPort == 0) return;
  // The texts that follow a clear were written for a DOS screen, where the
  // clear also homes the cursor. Terminals made for BBSes do that too, but
  // xterm-family ones (tmux, Linux telnet and ssh) leave the cursor where it
  // was, so a home follows each clear. As on the local console, a clear is
  // seen within one text: the program always sends it whole.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      SendLineEnd(door);
    } else {
      link_send(door, static_cast<uint8_t>(c));
    }
    if (EndsClear(text, i)) {
      for (char h : kCursorHome) link_send(door, static_cast<uint8_t>(h));
    }
  }
}

void SendCharBoth(Door& door, uint8_t character) {
  // DEL is what most terminals send for Backspace today (Linux telnet does).
  if (character == kBackspace || character == kDelete || character == kSecondBackspace) {
    // Steps back, blanks the cell and steps back again, leaving the cursor on the erased cell.
    SendBoth(door, "\b \b");
    return;
  }
  if (character == kLineFeed || character == kCarriageReturn) {
    door.platform.WriteLocal("\n");
    if (door.caller.comPort != 0) SendLineEnd(door);
    return;
  }
  const char c = static_cast<char>(character);
  door.platform.WriteLocal(std::string_view(&c, 1));
  if (door.caller.comPort != 0) link_send(door, character);
}

void SendCallerCharBoth(Door& door, uint8_t character) {
  const bool lineControl = character == kBackspace || character == kLineFeed || character == kCarriageReturn;
  const bool control = character < ' ' && !lineControl;
  if (!control) {
    SendCharBoth(door, character);
    return;
  }
  // One cell, as the control takes on the caller's screen, so that a
  // Backspace after it leaves both screens alike. The CP437 block is a glyph
  // on every console: UTF-8 makes it U+25A0, an 8-bit one shows its own
  // letter for 0xFE (it lies above the C1 controls 128-159).
  constexpr char kControlCell = '\xfe';
  door.platform.WriteLocal(std::string_view(&kControlCell, 1));
  if (door.caller.comPort != 0) link_send(door, character);
}

void SendLocal(Door& door, std::string_view text) { door.platform.WriteLocal(text); }

}  // namespace skarrow
