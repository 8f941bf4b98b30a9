#include "platform/screen_model.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <random>
#include <string>

#include "platform/local_text.h"

namespace skarrow {
namespace {

constexpr int kRows = ScreenModel::kRows;
constexpr int kColumns = ScreenModel::kColumns;

void Drop(const char*, size_t, void*) {}

// A terminal of the sysop's: 80 x 25, UTF-8.
class Terminal {
 public:
  Terminal() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, Drop, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

std::string Describe(const VTermScreenCell& c) {
  std::string text;
  if (c.chars[0] != 0) AppendUtf8(text, c.chars[0]);
  return "'" + text + "' bold " + std::to_string(c.attrs.bold) + " ul " + std::to_string(c.attrs.underline) +
         " blink " + std::to_string(c.attrs.blink) + " rev " + std::to_string(c.attrs.reverse) + " fg type " +
         std::to_string(c.fg.type) + " idx " + std::to_string(c.fg.indexed.idx) + " bg type " +
         std::to_string(c.bg.type) + " idx " + std::to_string(c.bg.indexed.idx);
}

bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  const char32_t ca = a.chars[0] == 0 ? ' ' : a.chars[0];
  const char32_t cb = b.chars[0] == 0 ? ' ' : b.chars[0];
  return ca == cb && a.width == b.width && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
         a.attrs.italic == b.attrs.italic && a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
         a.attrs.strike == b.attrs.strike && a.attrs.font == b.attrs.font && vterm_color_is_equal(&a.fg, &b.fg) &&
         vterm_color_is_equal(&a.bg, &b.bg);
}

// Every cell and the cursor of `seen` as on `expected`.
void ExpectSameScreen(const Terminal& expected, const Terminal& seen) {
  int differences = 0;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const VTermScreenCell want = expected.Cell(row, column);
      const VTermScreenCell got = seen.Cell(row, column);
      if (!SameCell(want, got) && ++differences <= 5) {
        ADD_FAILURE() << "row " << row << " column " << column << ": want " << Describe(want) << ", got "
                      << Describe(got);
      }
    }
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(expected.Cursor().row, seen.Cursor().row);
  EXPECT_EQ(expected.Cursor().col, seen.Cursor().col);
}

// The local screen's stream: what the door writes, through the translation a
// UTF-8 console applies, in pieces of random length.
class Stream {
 public:
  explicit Stream(uint32_t seed) : random_(seed) {}

  std::string Next() {
    std::string out;
    const int parts = Pick(1, 12);
    for (int i = 0; i < parts; ++i) out += Part();
    return LocalText(out, {true, true});
  }
  int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

 private:
  std::string Part() {
    static const char* const kSgr[] = {"0", "1", "4", "5", "7", "22", "24", "25", "27", "1;33", "37;40",
                                       "44", "91", "103", "38;5;200", "48;5;17", "38;2;10;200;30", "21", "3"};
    switch (Pick(0, 9)) {
      case 0:
        return "\x1b[" + std::to_string(Pick(1, 25)) + ";" + std::to_string(Pick(1, 80)) + "f";
      case 1:
        return std::string("\x1b[") + kSgr[Pick(0, static_cast<int>(std::size(kSgr)) - 1)] + "m";
      case 2:
        return Pick(0, 6) == 0 ? "\x1b[2J" : "\b";
      case 3:
        return "\n";
      case 4: {
        std::string cp437;
        for (int n = Pick(1, 6); n > 0; --n) cp437.push_back(static_cast<char>(Pick(0x80, 0xFF)));
        return cp437;
      }
      case 5:
        // The sysop's bar, as it is drawn.
        return "\x1b[7m\x1b[25;1f Jo                     Time left:30   Door time:0          F1] More       1of3\x1b[0m";
      default: {
        std::string text;
        for (int n = Pick(1, 30); n > 0; --n) text.push_back(static_cast<char>(Pick(' ', '~')));
        return text;
      }
    }
  }
  std::mt19937 random_;
};

// `bytes` fed in two writes, cut at every place: the screen repaints as `expected`.
void ExpectTheSameScreenAtEveryCut(const std::string& bytes, const std::string& expected) {
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    ScreenModel model;
    model.Feed(std::string_view(bytes).substr(0, cut));
    model.Feed(std::string_view(bytes).substr(cut));
    EXPECT_EQ(model.Repaint(), expected);
  }
}

TEST(ScreenModelTest, RepaintOfAnEmptyScreenIsAClear) {
  ScreenModel model;
  EXPECT_EQ(model.Repaint(), "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J\x1b[1;1H\x1b[0m\x1b[?25h");
}

TEST(ScreenModelTest, RepaintDrawsCellsWithTheirPenAndPutsTheCursorBack) {
  ScreenModel model;
  model.Feed("\x1b[2;3fAB\x1b[7m\x1b[25;1f Bar\x1b[0m\x1b[1;33m\x1b[10;5f");
  EXPECT_EQ(model.Repaint(),
            "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J"
            "\x1b[2;1H\x1b[0m  AB"
            "\x1b[25;1H\x1b[0;7m Bar"
            "\x1b[10;5H\x1b[0;1;33m\x1b[?25h");
}

// A REP (CSI Pn b) with nothing before it made the emulator loop for ever
// (a sysop's ANSI screen may hold one): the model leaves REP out, in one
// write or split anywhere, and every other sequence acts as before.
TEST(ScreenModelTest, ARepeatSequenceNeitherHangsNorActs) {
  using namespace std::string_literals;
  // The emulator is still in the escape after a control, NUL, DEL, a byte
  // from 128 up or an intermediate (ESC ( [ is a CSI to it), and in the CSI
  // after DEL and however long it gets.
  std::string longSequence = "\x1b[";
  for (int i = 0; i < 40; ++i) longSequence += "1;";
  const std::string bytes = "\x1b[7b\x1b[2;3f\x1b[1\a;7bAB\x1b\x1b[3b\x1b\0[5b\x1b\xc2\xa0[7b\x1b\r\x7f[2b\x1b([5b\x1b( \x01[3b\x1b[4\x7f"
                            "b"s + longSequence + "b\x1b[7m\x1b[25;1f Bar\x1b[0m\x1b[1;33m\x1b[10;5f";
  const std::string expected =
      "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J"
      "\x1b[2;1H\x1b[0m  AB"
      "\x1b[25;1H\x1b[0;7m Bar"
      "\x1b[10;5H\x1b[0;1;33m\x1b[?25h";
  ExpectTheSameScreenAtEveryCut(bytes, expected);
}

// A device control string (here a DECRQSS request, which crashed the
// emulator) goes unseen up to its end; what follows it acts.
TEST(ScreenModelTest, ADeviceControlStringIsLeftOut) {
  ScreenModel model;
  model.Feed("\x1bP1$qxx\x1b\\\x1b[2;3fAB\x1bP$q\x18\x1b[10;5f");
  EXPECT_EQ(model.Repaint(),
            "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J"
            "\x1b[2;1H\x1b[0m  AB"
            "\x1b[10;5H\x1b[0m\x1b[?25h");
}

// libvterm takes at most 16 parameters (it crashed on more): a longer CSI is
// left out, and a repaint puts a pen that needs more in two.
TEST(ScreenModelTest, NoSequenceOfMoreThanSixteenParametersReachesTheEmulator) {
  ScreenModel model;
  model.Feed("\x1b[;;;;;;;;;;;;;;;;m\x1b[1;1;1;1;1;1;1;1:1;1;1;1;1;1;1;1;7mA\x1b[1;3;4:3;5;7;9;11m"
             "\x1b[38;2;10;20;30;48;2;40;50;60mB");
  const std::string expected =
      "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J"
      "\x1b[1;1H\x1b[0mA\x1b[0;1;3;4:3;5;7;9;11m\x1b[38;2;10;20;30;48;2;40;50;60mB"
      "\x1b[1;3H\x1b[0;1;3;4:3;5;7;9;11m\x1b[38;2;10;20;30;48;2;40;50;60m\x1b[?25h";
  EXPECT_EQ(model.Repaint(), expected);
  ScreenModel monitor;
  monitor.Feed(expected);
  EXPECT_EQ(monitor.Repaint(), expected);
}

// After ESC ( 0 a terminal draws "q" as a line, also right after a CP437
// glyph; one write or two, the model shows the same.
TEST(ScreenModelTest, TheLineDrawingSetActsAfterAGlyphInTheSameWrite) {
  const std::string bytes = "\x1b(0\xc2\xa0qh\x1b(Bq";
  const std::string expected =
      "\x18\x1b(B\x1b[0m\x1b[?25l\x1b[2J"
      "\x1b[1;1H\x1b[0m\xc2\xa0\xe2\x94\x80\xe2\x90\xa4q"
      "\x1b[1;5H\x1b[0m\x1b[?25h";
  ExpectTheSameScreenAtEveryCut(bytes, expected);
}

// Whatever a sysop's terminal showed before, and wherever in a sequence it
// was, the repaint leaves it showing the local screen; from there the stream
// goes on and both stay the same.
TEST(ScreenModelTest, ARepaintMidStreamLeavesATerminalExactlyAsTheLocalScreen) {
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    Stream stream(seed);
    ScreenModel model;
    Terminal local;
    for (int i = stream.Pick(0, 40); i > 0; --i) {
      const std::string bytes = stream.Next();
      // The stream may split a sequence between two writes.
      const std::size_t cut = static_cast<std::size_t>(stream.Pick(0, static_cast<int>(bytes.size())));
      model.Feed(std::string_view(bytes).substr(0, cut));
      model.Feed(std::string_view(bytes).substr(cut));
      local.Feed(bytes);
    }
    Terminal monitor;
    monitor.Feed(Stream(seed + 1000).Next() + "\x1b[4" + "\xe2\x94");  // old content, a sequence and a glyph cut short
    monitor.Feed(model.Repaint());
    ExpectSameScreen(local, monitor);
    for (int i = 0; i < 10; ++i) {
      const std::string bytes = stream.Next();
      local.Feed(bytes);
      monitor.Feed(bytes);
    }
    ExpectSameScreen(local, monitor);
  }
}

}  // namespace
}  // namespace skarrow
