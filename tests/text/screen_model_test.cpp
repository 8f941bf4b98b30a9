#include "text/screen_model.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <array>
#include <cstring>
#include <random>
#include <string>

#include "text/local_text.h"

namespace skarrow {
namespace {


void Drop(const char*, size_t, void*) {}

// A terminal of the sysop's: 80 x 25, UTF-8.
class Terminal {
 public:
  Terminal() : vt_(vterm_new(kRows, kColumns)) {
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, Drop, nullptr);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
    // Saved as a terminal starts: libvterm 0.1.4 restores black on black
    // where nothing was saved.
    Feed("\x1b" "7");
  }
  ~Terminal() { vterm_free(vt_); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // libvterm 0.1.4 reads a run of text with the decoder of its first byte,
  // so ASCII right after a UTF-8 character in the same write would skip the
  // line-drawing set; each write ends there, as a terminal reads it.
  void Feed(std::string_view bytes) {
    std::size_t start = 0;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      if (static_cast<uint8_t>(bytes[i - 1]) >= 0x80 && static_cast<uint8_t>(bytes[i]) < 0x80) {
        vterm_input_write(vt_, bytes.data() + start, i - start);
        start = i;
      }
    }
    vterm_input_write(vt_, bytes.data() + start, bytes.size() - start);
  }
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

// A colour as the terminal draws it: a 24-bit colour of the 256 is the same
// colour as its index.
bool SameColour(const VTermColor& a, const VTermColor& b) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&a) != VTERM_COLOR_IS_DEFAULT_FG(&b)) return false;
  if (VTERM_COLOR_IS_DEFAULT_BG(&a) != VTERM_COLOR_IS_DEFAULT_BG(&b)) return false;
  if (VTERM_COLOR_IS_INDEXED(&a) && VTERM_COLOR_IS_INDEXED(&b)) return a.indexed.idx == b.indexed.idx;
  const auto rgb = [](VTermColor c) {
    if (VTERM_COLOR_IS_INDEXED(&c)) {
      // The 6 x 6 x 6 cube and the greys, as xterm and libvterm have them.
      const int i = c.indexed.idx;
      constexpr int kLevels[] = {0, 95, 135, 175, 215, 255};
      if (i >= 232) return std::array<int, 3>{8 + 10 * (i - 232), 8 + 10 * (i - 232), 8 + 10 * (i - 232)};
      if (i >= 16) return std::array<int, 3>{kLevels[(i - 16) / 36], kLevels[(i - 16) / 6 % 6], kLevels[(i - 16) % 6]};
      return std::array<int, 3>{-i, -i, -i};
    }
    return std::array<int, 3>{c.rgb.red, c.rgb.green, c.rgb.blue};
  };
  return rgb(a) == rgb(b);
}

// The glyph of a cell. libvterm draws y and z of the line-drawing set as
// U+2A7D and U+2A7E; the model, as xterm does, as U+2264 and U+2265 (which
// CP437 has).
char32_t Glyph(const VTermScreenCell& c) {
  if (c.chars[0] == 0) return ' ';
  if (c.chars[0] == 0x2A7D) return 0x2264;
  if (c.chars[0] == 0x2A7E) return 0x2265;
  return c.chars[0];
}

bool SameCell(const VTermScreenCell& a, const VTermScreenCell& b) {
  const char32_t ca = Glyph(a);
  const char32_t cb = Glyph(b);
  return ca == cb && a.width == b.width && a.attrs.bold == b.attrs.bold && a.attrs.underline == b.attrs.underline &&
         a.attrs.italic == b.attrs.italic && a.attrs.blink == b.attrs.blink && a.attrs.reverse == b.attrs.reverse &&
         a.attrs.strike == b.attrs.strike && a.attrs.font == b.attrs.font && SameColour(a.fg, b.fg) &&
         SameColour(a.bg, b.bg);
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
                                       "44", "91", "103", "38;5;200", "48;5;17", "38;2;0;135;95", "21", "3",
                                       "9", "4:3", "39", "49", ""};
    // What a sysop's ANSI screen in a map or a text screen may do besides
    // (not CSI s and CSI u, which libvterm 0.1.4 lacks).
    static const char* const kAnsi[] = {
        "A", "B", "C", "D", "E", "F", "G", "d", "e", "a", "`", "K", "1K", "2K", "J", "1J", "X", "@", "P",
        "L", "M", "S", "T", "I", "Z"};
    switch (Pick(0, 13)) {
      case 0:
        return "\x1b[" + std::to_string(Pick(1, 25)) + ";" + std::to_string(Pick(1, 80)) + "f";
      case 1:
        return std::string("\x1b[") + kSgr[Pick(0, static_cast<int>(std::size(kSgr)) - 1)] + "m";
      case 2:
        return Pick(0, 6) == 0 ? "\x1b[2J" : "\b";
      case 3:
        return Pick(0, 3) == 0 ? "\t" : "\n";
      case 4: {
        std::string cp437;
        for (int n = Pick(1, 6); n > 0; --n) cp437.push_back(static_cast<char>(Pick(0x80, 0xFF)));
        return cp437;
      }
      case 5:
        // The sysop's bar, as it is drawn.
        return "\x1b[7m\x1b[25;1f Jo                     Time left:30   Door time:0          F1] More       1of3\x1b[0m";
      case 6: {
        const char* final = kAnsi[Pick(0, static_cast<int>(std::size(kAnsi)) - 1)];
        const int count = Pick(0, 3);
        return "\x1b[" + (count == 0 || std::strlen(final) > 1 ? std::string() : std::to_string(count)) + final;
      }
      case 7: {
        static const char* const kSets[] = {"\x1b(0", "\x1b(B", "\x1b)0", "\x1b)B", "\x0e", "\x0f", "\x1b(A"};
        return kSets[Pick(0, static_cast<int>(std::size(kSets)) - 1)];
      }
      case 8: {
        static const char* const kMore[] = {"\x1b" "7", "\x1b" "8", "\x1b" "D", "\x1b" "E", "\x1b" "M", "\x1b[r", "\r",
                                            "\x1b[?7l", "\x1b[?7h"};
        if (Pick(0, 4) == 0) {
          const int top = Pick(1, 24);
          return "\x1b[" + std::to_string(top) + ";" + std::to_string(Pick(top + 1, 25)) + "r";
        }
        return kMore[Pick(0, static_cast<int>(std::size(kMore)) - 1)];
      }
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

TEST(ScreenModelTest, RepaintOfAnEmptyScreenIsAReset) {
  ScreenModel model;
  EXPECT_EQ(model.Repaint(), "\x18\x1b" "c\x1b" "7\x1b[1;1H\x1b[0m");
}

TEST(ScreenModelTest, RepaintDrawsCellsWithTheirPenAndPutsTheCursorBack) {
  ScreenModel model;
  model.Feed("\x1b[2;3fAB\x1b[7m\x1b[25;1f Bar\x1b[0m\x1b[1;33m\x1b[10;5f");
  EXPECT_EQ(model.Repaint(),
            "\x18\x1b" "c\x1b" "7"
            "\x1b[2;1H  AB"
            "\x1b[25;1H\x1b[0;7m Bar"
            "\x1b[10;5H\x1b[0;1;33m");
}

// A REP (CSI Pn b) made libvterm loop for ever when nothing stood before it
// (a sysop's ANSI screen may hold one); here it does nothing, in one write or
// split anywhere, wherever it stands, and what comes after it acts.
TEST(ScreenModelTest, ARepeatSequenceDoesNothing) {
  using namespace std::string_literals;
  std::string longSequence = "\x1b[";
  for (int i = 0; i < 40; ++i) longSequence += "1;";
  const std::string bytes = "\x1b[7b\x1b[2;3f\x1b[1\a;7bAB\x1b\x1b[3b\x1b\0[5b\x1b\xc2\xa0[7b\x1b[4\x7f"
                            "b"s +
                            longSequence + "b\x1b[7m\x1b[25;1f Bar\x1b[0m\x1b[1;33m\x1b[10;5f";
  const std::string expected =
      "\x18\x1b" "c\x1b" "7"
      "\x1b[2;1H  AB"
      "\x1b[25;1H\x1b[0;7m Bar"
      "\x1b[10;5H\x1b[0;1;33m";
  ExpectTheSameScreenAtEveryCut(bytes, expected);
}

// A device control string (here a DECRQSS request, which crashed libvterm)
// goes unseen up to its end, as do an OSC (a window title) and an APC; what
// follows them acts.
TEST(ScreenModelTest, StringsAreLeftOut) {
  ScreenModel model;
  model.Feed("\x1bP1$qxx\x1b\\\x1b[2;3fAB\x1bP$q\x18\x1b]0;title\aC\x1b]52;c;cGFzdGU=\x1b\\D\x1b_x\x1b\\\x1b[10;5f");
  EXPECT_EQ(model.Repaint(),
            "\x18\x1b" "c\x1b" "7"
            "\x1b[2;1H  ABCD"
            "\x1b[10;5H\x1b[0m");
}

// Up to 16 parameters count, however many come; the pen with every
// attribute and two colours repaints in one CSI.
TEST(ScreenModelTest, ASequenceOfMoreThanSixteenParametersTakesTheFirstSixteen) {
  ScreenModel model;
  model.Feed("\x1b[;;;;;;;;;;;;;;;;m\x1b[1;1;1;1;1;1;1;1:1;1;1;1;1;1;1;1;7mA\x1b[0;1;3;4:3;5;7;8;9;11m"
             "\x1b[38;5;200;48;5;17mB");
  const std::string expected =
      "\x18\x1b" "c\x1b" "7"
      "\x1b[1;1H\x1b[0;1mA\x1b[0;1;3;4:3;5;7;8;9;38;5;200;48;5;17mB"
      "\x1b[1;3H\x1b[0;1;3;4:3;5;7;8;9;38;5;200;48;5;17m";
  EXPECT_EQ(model.Repaint(), expected);
  ScreenModel monitor;
  monitor.Feed(expected);
  EXPECT_EQ(monitor.Repaint(), expected);
}

// A 24-bit colour is kept as the nearest of the 256 (the cube and the
// greys), in either form of the sequence.
TEST(ScreenModelTest, ATwentyFourBitColourBecomesTheNearestOfTheTwoHundredFiftySix) {
  ScreenModel model;
  model.Feed("\x1b[38;2;10;200;30mA\x1b[48;2;0;135;95mB\x1b[0;38:2:130:128:126mC\x1b[48:2::255:255:255mD");
  EXPECT_EQ(model.Repaint(),
            "\x18\x1b" "c\x1b" "7"
            "\x1b[1;1H\x1b[0;38;5;40mA\x1b[0;38;5;40;48;5;29mB\x1b[0;38;5;244mC\x1b[0;38;5;244;48;5;231mD"
            "\x1b[1;5H\x1b[0;38;5;244;48;5;231m");
}

// After ESC ( 0 a terminal draws "q" as a line, also right after a CP437
// glyph; one write or two, the model shows the same.
TEST(ScreenModelTest, TheLineDrawingSetActsAfterAGlyphInTheSameWrite) {
  const std::string bytes = "\x1b(0\xc2\xa0qh\x1b(Bq";
  const std::string expected =
      "\x18\x1b" "c\x1b" "7"
      "\x1b[1;1H\xc2\xa0\xe2\x94\x80\xe2\x90\xa4q"
      "\x1b[1;5H\x1b[0m";
  ExpectTheSameScreenAtEveryCut(bytes, expected);
}

// ANSI.SYS's save and restore of the cursor, which ANSI screens use (xterm
// has them; libvterm 0.1.4 does not): the pen comes back with the place.
TEST(ScreenModelTest, CsiSAndCsiUSaveAndRestoreTheCursorAndThePen) {
  ScreenModel model;
  model.Feed("\x1b[3;7f\x1b[1;32m\x1b[s\x1b[0m\x1b[20;1fA\x1b[uB");
  EXPECT_EQ(model.Repaint(),
            "\x18\x1b" "c"
            "\x1b[3;7H\x1b[0;1;32m\x1b" "7"
            "\x1b[3;1H\x1b[0m      \x1b[0;1;32mB"
            "\x1b[20;1H\x1b[0mA"
            "\x1b[3;8H\x1b[0;1;32m");
}

// What a monitor that attaches is sent carries everything the next bytes act
// on, so that from there on its screen and the local one stay the same: the
// character sets, a wrap waiting at the last column, the scrolling region,
// the saved cursor, the modes, and a sequence or a character the local
// screen is in the middle of.
TEST(ScreenModelTest, ARepaintCarriesTheStateTheNextBytesActOn) {
  struct Case {
    const char* what;
    std::string before;  // up to the attach
    std::string after;
  } cases[] = {
      {"the line-drawing set", "\x1b(0lqk", "x\x1b(Bx"},
      {"G1 shifted in", "\x1b)0\x0eq", "q\x0fq"},
      {"a wrap waiting at the last column", "\x1b[5;1f" + std::string(80, '='), "next line"},
      {"a wrap waiting at the bottom", "\x1b[25;1f" + std::string(80, '='), "\r\nscrolled up"},
      {"a scrolling region", "\x1b[5;10r\x1b[10;1fbottom", "\n\n\nscrolled\x1b" "M\x1b" "M\x1b" "Mup"},
      {"a saved cursor", "\x1b[3;7f\x1b[1;32m\x1b" "7\x1b[0m\x1b[20;1f", "\x1b" "8here"},
      {"autowrap off", "\x1b[?7l\x1b[3;75f", "0123456789"},
      {"a sequence cut short", "\x1b[12;3", "0fX"},
      {"a character cut short", "A\xe2\x94", "\x80" "B"},
      {"a window title cut short", "\x1b]0;tit", "le\ashown"},
      {"an escape cut short", "\x1b", "[7mreverse"},
      {"a designation cut short", "\x1b(", "0q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Terminal local;
    local.Feed(c.before + c.after);
    ScreenModel model;
    model.Feed(c.before);
    Terminal monitor;
    monitor.Feed(model.Repaint() + c.after);
    ExpectSameScreen(local, monitor);
  }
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
