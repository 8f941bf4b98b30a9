#pragma once

#include <string>
#include <string_view>

#include "text/screen_size.h"

namespace skarrow {

// The terminal emulator the end-to-end tests judge screens with (libvterm,
// as in PtySession), fed with bytes the test holds: a program's output taken
// in pieces, or output that needs more rows than a PtySession's kRows.
class TerminalScreen {
 public:
  explicit TerminalScreen(int rows = kRows, int columns = kColumns, bool utf8 = true);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Takes bytes as a terminal does; a UTF-8 character may be split between
  // two calls.
  void Feed(std::string_view bytes);
  // Row `row` as UTF-8 text, trailing blanks removed.
  std::string Row(int row) const;
  // The cell's character as UTF-8 (" " for an empty one), and its attributes.
  std::string Cell(int column, int row) const;
  bool Reverse(int column, int row) const;
  bool Bold(int column, int row) const;
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  struct Impl;
  Impl* impl_;
  int rows_;
  int columns_;
};

}  // namespace skarrow
