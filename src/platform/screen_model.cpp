#include "platform/screen_model.h"

#include <vterm.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "platform/local_text.h"

namespace skarrow {

namespace {

// The emulator's answers to terminal queries go nowhere: nobody asked.
void DropAnswers(const char*, size_t, void*) {}

// The attributes a cell is drawn with, as the screen keeps them.
struct Pen {
  bool bold = false;
  bool italic = false;
  bool blink = false;
  bool reverse = false;
  bool strike = false;
  int underline = 0;
  int font = 0;
  VTermColor fg{};
  VTermColor bg{};

  bool operator==(const Pen& o) const {
    return bold == o.bold && italic == o.italic && blink == o.blink && reverse == o.reverse && strike == o.strike &&
           underline == o.underline && font == o.font && vterm_color_is_equal(&fg, &o.fg) != 0 &&
           vterm_color_is_equal(&bg, &o.bg) != 0;
  }
};

Pen PenOf(const VTermScreenCell& cell) {
  Pen pen;
  pen.bold = cell.attrs.bold != 0;
  pen.italic = cell.attrs.italic != 0;
  pen.blink = cell.attrs.blink != 0;
  pen.reverse = cell.attrs.reverse != 0;
  pen.strike = cell.attrs.strike != 0;
  pen.underline = static_cast<int>(cell.attrs.underline);
  pen.font = static_cast<int>(cell.attrs.font);
  pen.fg = cell.fg;
  pen.bg = cell.bg;
  return pen;
}

Pen PenOf(const VTermState* state) {
  Pen pen;
  VTermValue v{};
  auto flag = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &v);
    return v.boolean != 0;
  };
  pen.bold = flag(VTERM_ATTR_BOLD);
  pen.italic = flag(VTERM_ATTR_ITALIC);
  pen.blink = flag(VTERM_ATTR_BLINK);
  pen.reverse = flag(VTERM_ATTR_REVERSE);
  pen.strike = flag(VTERM_ATTR_STRIKE);
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &v);
  pen.underline = v.number;
  vterm_state_get_penattr(state, VTERM_ATTR_FONT, &v);
  pen.font = v.number;
  vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &v);
  pen.fg = v.color;
  vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &v);
  pen.bg = v.color;
  return pen;
}

// A colour as SGR parameters: `base` is 30 for the foreground, 40 for the
// background. The default colour needs none (the reset before it set it).
void AppendColour(std::string& out, const VTermColor& colour, int base) {
  char text[64];
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) return;
  if (VTERM_COLOR_IS_INDEXED(&colour)) {
    const int index = colour.indexed.idx;
    if (index < 8) {
      std::snprintf(text, sizeof text, ";%d", base + index);
    } else if (index < 16) {
      std::snprintf(text, sizeof text, ";%d", base + 60 + index - 8);
    } else {
      std::snprintf(text, sizeof text, ";%d;5;%d", base + 8, index);
    }
  } else {
    std::snprintf(text, sizeof text, ";%d;2;%d;%d;%d", base + 8, colour.rgb.red, colour.rgb.green, colour.rgb.blue);
  }
  out += text;
}

// The emulator takes at most 16 parameters in one CSI (':' parts count).
constexpr long kMostParameters = 16;

// The separators between a CSI's parameters in `text`.
long ParameterSeparators(std::string_view text) {
  return static_cast<long>(std::count(text.begin(), text.end(), ';') + std::count(text.begin(), text.end(), ':'));
}

// The whole pen from a reset on, so no attribute of before survives. The
// colours go in a CSI of their own when one would hold more than 16
// parameters (every attribute and two colours of 24 bits).
void AppendPen(std::string& out, const Pen& pen) {
  const std::size_t start = out.size();
  out += "\x1b[0";
  if (pen.bold) out += ";1";
  if (pen.italic) out += ";3";
  if (pen.underline == VTERM_UNDERLINE_SINGLE) out += ";4";
  if (pen.underline == VTERM_UNDERLINE_DOUBLE) out += ";21";
  if (pen.underline == VTERM_UNDERLINE_CURLY) out += ";4:3";
  if (pen.blink) out += ";5";
  if (pen.reverse) out += ";7";
  if (pen.strike) out += ";9";
  if (pen.font > 0 && pen.font <= 9) {
    out += ";1";
    out.push_back(static_cast<char>('0' + pen.font));
  }
  const std::size_t attributes = out.size();
  AppendColour(out, pen.fg, 30);
  AppendColour(out, pen.bg, 40);
  if (1 + ParameterSeparators(std::string_view(out).substr(start)) > kMostParameters) {
    // ";38;2;r;g;b;48;..." becomes "m\x1b[38;2;r;g;b;48;...": the same colours after the attributes
    out.replace(attributes, 1, "m\x1b[");
  }
  out += 'm';
}

void AppendCursorMove(std::string& out, int row, int column) {
  char text[32];
  std::snprintf(text, sizeof text, "\x1b[%d;%dH", row + 1, column + 1);
  out += text;
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

constexpr VTermScreenCallbacks kScreenCallbacks = {
    nullptr, nullptr, nullptr, OnTermProp, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

ScreenModel::ScreenModel() {
  vt_ = vterm_new(kRows, kColumns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, DropAnswers, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  vterm_screen_set_callbacks(screen_, &kScreenCallbacks, &cursorVisible_);
  vterm_screen_reset(screen_, 1);
}

ScreenModel::~ScreenModel() { vterm_free(vt_); }

void ScreenModel::Feed(std::string_view bytes) {
  const std::string filtered = WithoutRepeat(bytes);
  // The emulator takes a character split between two writes as two bad
  // ones, so the start of one at the end waits for its rest.
  if (!carry_.empty()) {
    std::string joined = carry_;
    joined.append(filtered);
    carry_.clear();
    FeedWhole(joined);
  } else {
    FeedWhole(filtered);
  }
}

std::string ScreenModel::WithoutRepeat(std::string_view bytes) {
  // libvterm 0.1.4 loops for ever on a REP (CSI Pn b) with no character
  // before it to repeat, so the model leaves every REP out: the program never
  // writes one, and a sysop's ANSI screen seldom does (the console's own
  // terminal still repeats). An escape is held until its final byte, as the
  // emulator reads it: intermediates (ESC ( [ is a CSI to it), C0 controls
  // (which act at once), NUL, DEL and bytes from 128 up (which it drops)
  // leave it in the escape.
  constexpr std::size_t kLongestSequence = 64;
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (filter_ == Filter::kInString) {
      // A device control string goes unseen up to its end (ST, CAN or SUB):
      // libvterm 0.1.4 crashes on some (a DECRQSS request, ESC P $ q), and
      // the program never writes one.
      const bool terminated = (stringEsc_ && c == '\\') || c == '\x18' || c == '\x1a';
      stringEsc_ = c == '\x1b';
      if (terminated) filter_ = Filter::kText;
      continue;
    }
    if (c == '\x1b') {
      // A new escape; one cut short by it is dropped, as the emulator drops it.
      filter_ = Filter::kInEscape;
      sequence_.assign(1, c);
      continue;
    }
    if (filter_ == Filter::kText) {
      out.push_back(c);
      continue;
    }
    if (c == '\x18' || c == '\x1a') {
      // CAN and SUB end the escape
      out.push_back(c);
      filter_ = Filter::kText;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      out.push_back(c);
      continue;
    }
    if (filter_ == Filter::kInEscape) {
      if (b >= 0x80) continue;
      if (b < 0x30) {
        if (sequence_.size() <= kLongestSequence) sequence_.push_back(c);
      } else if (c == 'P') {
        filter_ = Filter::kInString;
        stringEsc_ = false;
      } else if (c == '[') {
        sequence_.push_back(c);
        filter_ = Filter::kInCsi;
      } else {
        out.append(sequence_).push_back(c);
        filter_ = Filter::kText;
      }
      continue;
    }
    if (b >= 0x40) {
      // Its final byte, or a byte from 128 up that cuts it short. One longer
      // than anything a screen holds is dropped whole: the emulator is still
      // in it, so none of it may go out without its end.
      // One of more than 16 parameters crashes libvterm 0.1.4 (it writes
      // past its table of them), so it is dropped as well.
      if (c != 'b' && sequence_.size() <= kLongestSequence && ParameterSeparators(sequence_) < kMostParameters) {
        out.append(sequence_).push_back(c);
      }
      filter_ = Filter::kText;
    } else if (sequence_.size() <= kLongestSequence) {
      sequence_.push_back(c);
    }
  }
  return out;
}

void ScreenModel::FeedWhole(std::string_view bytes) {
  const std::size_t whole = bytes.size() - IncompleteUtf8Tail(bytes);
  carry_.assign(bytes.substr(whole));
  // libvterm 0.1.4 reads a run of text with the decoder of its first byte:
  // ASCII right after a UTF-8 character in the same write would skip the
  // character set in use (a sysop's screen that chose the line-drawing set
  // with ESC ( 0 would show "q" where a terminal draws a line). So each write
  // ends where ASCII follows a UTF-8 byte, and the model shows what a
  // terminal shows however the stream was cut.
  std::size_t start = 0;
  for (std::size_t i = 1; i < whole; ++i) {
    if (static_cast<uint8_t>(bytes[i - 1]) >= 0x80 && static_cast<uint8_t>(bytes[i]) < 0x80) {
      vterm_input_write(vt_, bytes.data() + start, i - start);
      start = i;
    }
  }
  if (whole > start) vterm_input_write(vt_, bytes.data() + start, whole - start);
}

std::string ScreenModel::Repaint() const {
  // CAN ends any sequence the terminal was in the middle of; then the plain
  // character set and pen, the cursor hidden while the cells go out, a clear.
  std::string out = "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J";
  out.reserve(4096);
  Pen plain;
  vterm_state_get_default_colors(state_, &plain.fg, &plain.bg);
  Pen current;
  bool penKnown = false;
  for (int row = 0; row < kRows; ++row) {
    VTermScreenCell cells[kColumns];
    int last = -1;  // the last cell that a clear does not leave as it is
    for (int column = 0; column < kColumns; ++column) {
      vterm_screen_get_cell(screen_, VTermPos{row, column}, &cells[column]);
      const VTermScreenCell& cell = cells[column];
      const bool blank = cell.chars[0] == 0 || cell.chars[0] == ' ';
      if (!blank || !(PenOf(cell) == plain)) last = column;
    }
    if (last < 0) continue;
    AppendCursorMove(out, row, 0);
    for (int column = 0; column <= last; ++column) {
      const VTermScreenCell& cell = cells[column];
      const Pen pen = PenOf(cell);
      if (!penKnown || !(pen == current)) {
        AppendPen(out, pen);
        current = pen;
        penKnown = true;
      }
      if (cell.chars[0] == 0) {
        out += ' ';
      } else {
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) AppendUtf8(out, cell.chars[i]);
      }
      if (cell.width > 1) column += cell.width - 1;
    }
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(state_, &cursor);
  AppendCursorMove(out, cursor.row, cursor.col);
  AppendPen(out, PenOf(state_));
  if (cursorVisible_) out += "\x1b[?25h";
  return out;
}

}  // namespace skarrow
