#pragma once

#include <string>
#include <vector>

namespace skarrow {

// One row of a table: a place, its score and its text as the score file
// holds it (CP437; any byte a file or a hand may have put there).
struct BulletinRow {
  int position = 0;
  unsigned score = 0;
  std::string text;
};

// A table of a bulletin: its title and its rows, best first. The high
// scores are one; a bulletin shows its tables one under the other.
struct BulletinTable {
  std::string title;
  std::vector<BulletinRow> rows;
};

// Texts are cut to this many characters in the bulletins, so a row keeps
// the frame within 80 columns; the web page shows them whole.
inline constexpr std::size_t kBulletinTextWidth = 46;

// The tables framed as the door frames its high-score table, for a BBS's
// bulletin: CP437, lines ended with CR LF, the frame and titles in colour and
// the best entry in bold. Nothing in it but text, line ends and ANSI colour
// sequences ("ESC [ ... m"): a text of the file is made inert first, as the
// door shows it.
std::string AnsiBulletin(const std::vector<BulletinTable>& tables);
// The same in plain ASCII (no escape at all; a CP437 letter becomes the
// nearest ASCII one, or '?'), CR LF line ends.
std::string AsciiBulletin(const std::vector<BulletinTable>& tables);
// The tables as one self-contained HTML page (UTF-8): no script, no outside
// resource (a Content-Security-Policy forbids both), every text of the file
// escaped, laid out to read on a phone as well as a desktop.
std::string HtmlPage(const std::vector<BulletinTable>& tables);

}  // namespace skarrow
