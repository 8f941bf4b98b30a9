/*
 * Feeds bytes to a libvterm terminal and reads its cells back as text and attributes. Feed moves
 * the emulator on and holds back an unfinished UTF-8 character for its next call. The reading
 * methods look at the cells as they stand, so such a character does not show yet.
 */
#include "support/terminal_screen.h"

#include <vterm.h>

#include "text/local_text.h"

namespace skarrow {

namespace {

// Discards the emulator's replies to queries, such as one for the cursor position, as the bytes
// have no live sender to answer.
void DropOutput(const char*, size_t, void*) {}

}  // namespace

struct TerminalScreen::Impl {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  bool utf8 = true;
  std::string carry;  // the first bytes of a UTF-8 character whose rest is to come

  VTermScreenCell At(int column, int row) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
  }
};

TerminalScreen::TerminalScreen(int rows, int columns, bool utf8) : impl_(new Impl), rows_(rows), columns_(columns) {
  impl_->utf8 = utf8;
  impl_->vt = vterm_new(rows, columns);
  vterm_set_utf8(impl_->vt, utf8 ? 1 : 0);
  vterm_output_set_callback(impl_->vt, DropOutput, nullptr);
  impl_->screen = vterm_obtain_screen(impl_->vt);
  vterm_screen_reset(impl_->screen, 1);
}

TerminalScreen::~TerminalScreen() {
  vterm_free(impl_->vt);
  delete impl_;
}

void TerminalScreen::Feed(std::string_view bytes) {
  std::string all = impl_->carry + std::string(bytes);
  // For "a\xe2\x94" the last two bytes are kept and only "a" is written; a next call with "\x80"
  // completes the character. On an 8-bit terminal nothing is held back.
  impl_->carry = impl_->utf8 ? all.substr(all.size() - IncompleteUtf8Tail(all)) : std::string();
  vterm_input_write(impl_->vt, all.data(), all.size() - impl_->carry.size());
}

std::string TerminalScreen::Cell(int column, int row) const {
  const VTermScreenCell cell = impl_->At(column, row);
  std::string text;
  // A cell can hold a base character with combining marks; the list ends at a 0 or when the array
  // is full.
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(text, cell.chars[i]);
  return text.empty() ? std::string(" ") : text;
}

std::string TerminalScreen::Row(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) text += Cell(column, row);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool TerminalScreen::Reverse(int column, int row) const { return impl_->At(column, row).attrs.reverse != 0; }

bool TerminalScreen::Bold(int column, int row) const { return impl_->At(column, row).attrs.bold != 0; }

}  // namespace skarrow
