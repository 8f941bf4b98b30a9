#pragma once

#include <string>
#include <string_view>

namespace skarrow {

// Text that others supply, made safe to show on any terminal: nothing in it
// can act as a control. Used where such text enters or leaves the program: a
// caller's name when a drop file or the command line hands it over (from the
// record it reaches both screens and the shared score file), the command-line
// arguments the start-up lines echo, and each score-file entry as the table
// shows it (the file may hold entries written before these rules, or by
// hand). A typed name needs nothing: the line entry takes printable ASCII
// only. Maps, text screens and the parameters file are the sysop's own and
// reach the screens as the sysop wrote them.
//
// The caller's terminal takes the program's bytes as CP437, so bytes 128-159
// are letters there (0x81 is the u-umlaut of a name such as Mueller) and stay.
// What would act becomes a blank, one per byte, so the text keeps its length:
// - every byte below 32, and DEL (127): ESC starts a sequence on every
//   terminal, and the others move the cursor or ring;
// - 0xC2 followed by 0x80-0x9F: a terminal that reads the stream as UTF-8
//   takes the pair as a C1 control (C2 9B is CSI). The 0xC2 goes; the letter
//   after it stays and on its own is no UTF-8 at all. So does a 0xC2 at the
//   end of the text, which would pair with whatever the screen shows next (a
//   box message that goes on right after @N).
// Bytes 128-159 on a local console that is not UTF-8 are C1 controls whoever
// wrote them; LocalText deals with them there.
std::string InertText(std::string_view text);

}  // namespace skarrow
