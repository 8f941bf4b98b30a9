#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;
struct VTermState;

namespace skarrow {

// The local screen as a terminal shows it: 80 x 25 cells kept by a terminal
// emulator (libvterm) that is fed every byte the local console is sent, in
// the form a UTF-8 terminal gets them (CP437 as its glyphs, "\n" as CR LF).
// Being fed the stream itself, it holds whatever reached the screen: the
// game, boxes, text screens, the sysop's bar and the chat alike.
class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  ScreenModel();
  ~ScreenModel();
  ScreenModel(const ScreenModel&) = delete;
  ScreenModel& operator=(const ScreenModel&) = delete;

  // Takes bytes as the terminal would (UTF-8 text and ANSI sequences; a
  // sequence may be split between two calls).
  void Feed(std::string_view bytes);
  // Bytes that make any terminal of at least 80 x 25, whatever it showed
  // before and whatever sequence it was in the middle of, show this screen:
  // every cell with its attributes and colours, the cursor where it is, and
  // the attributes that text written next gets.
  std::string Repaint() const;

 private:
  void FeedWhole(std::string_view bytes);
  std::string WithoutRepeat(std::string_view bytes);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  bool cursorVisible_ = true;
  // Where the stream is: in text, in an escape or a CSI whose final byte is
  // to come (held in sequence_), or in a device control string.
  enum class Filter { kText, kInEscape, kInCsi, kInString };
  Filter filter_ = Filter::kText;
  std::string sequence_;
  bool stringEsc_ = false;  // its last byte was an ESC
  std::string carry_;  // the first bytes of a UTF-8 character whose rest is to come
};

}  // namespace skarrow
