#pragma once

#include <cstdint>
#include <string_view>

namespace skarrow {

struct Door;

// A text to both screens: locally first, then byte by byte to the caller
// (a newline goes out as CR, plus LF with the caller's line-feed flag, and
// each clear "\x1b[2J" in the text is followed by a cursor home "\x1b[H", as
// the local console adds it: the texts were written for a screen that homes
// on a clear).
void SendBoth(Door& door, std::string_view text);
// The remote half of SendBoth alone; nothing in local mode.
void SendRemote(Door& door, std::string_view text);
// One character to both screens: 8, 127 (DEL) and 255 erase, 10 and 13
// start a new line.
void SendCharBoth(Door& door, uint8_t character);
// A byte the caller typed in the chat, echoed like SendCharBoth. The caller's
// own screen gets it unchanged, ESC included; the local screen shows a control
// byte (below 32 apart from 8, 10 and 13) in one cell, as the CP437 block
// 0xFE, so the two screens stay in step and nothing the caller types acts on
// the sysop's terminal, or on anything that mirrors the local screen. DEL
// erases, as Backspace does.
void SendCallerCharBoth(Door& door, uint8_t character);
// Text for the sysop's eyes only.
void SendLocal(Door& door, std::string_view text);

}  // namespace skarrow
