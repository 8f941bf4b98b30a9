/*
 * Pins down how the opening of an rlogin connection is read and how window size messages are
 * lifted out of the caller's bytes. The opening tests push pieces through a reader that leaves
 * Waiting for Complete or Malformed, and check the fields, the bytes taken and the wording of the
 * fault. The filter keeps its place between calls, so a message may arrive in pieces, as network
 * reads may end at any byte.
 */
#include "text/rlogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skarrow {
namespace {

using namespace std::string_view_literals;
using State = RloginOpeningReader::State;

// Entries that hold a NUL need the sv suffix: the view carries the literal's full length, where a
// plain char pointer would end at the first NUL.
std::string S(std::string_view text) { return std::string(text); }

struct Fed {
  State state;
  std::size_t left;  // bytes of the last piece that the opening did not take
  RloginOpening opening;
  std::string problem;
};

// Feeds the pieces one after another, stopping once the opening has ended.
Fed FeedOpening(const std::vector<std::string>& pieces) {
  RloginOpeningReader reader;
  std::size_t left = 0;
  for (const std::string& piece : pieces) {
    // Stopping before the next Feed keeps `left` as it was for the piece that ended the opening.
    if (reader.state() != State::Waiting) break;
    left = piece.size() - reader.Feed(piece);
  }
  return {reader.state(), left, reader.opening(), reader.problem()};
}

TEST(RloginTest, TheOpeningsThreeFieldsAreTaken) {
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    State state;
    std::size_t left;
    RloginOpening opening;
  };
  const std::string whole = S("\0secret\0[FSX]Bob\0ansi/38400\0"sv);
  // An opening has four NULs, one in front and one behind each field, so four NULs alone are three
  // empty fields and already Complete. Without the last one the reader stays Waiting, though the
  // terminal's bytes so far can be read.
  const Case cases[] = {
      {"in one piece", {whole}, State::Complete, 0, {"secret", "[FSX]Bob", "ansi/38400"}},
      {"one byte at a time", [&] {
         std::vector<std::string> bytes;
         for (char c : whole) bytes.emplace_back(1, c);
         return bytes;
       }(),
       State::Complete, 0, {"secret", "[FSX]Bob", "ansi/38400"}},
      {"the caller's first keys behind it", {whole + "Q\xff"}, State::Complete, 2, {"secret", "[FSX]Bob", "ansi/38400"}},
      {"empty fields", {S("\0\0\0\0"sv)}, State::Complete, 0, {"", "", ""}},
      {"a door code as the terminal", {S("\0pw\0[DSB]Ann\0xtrn=SKARROW\0"sv)}, State::Complete, 0,
       {"pw", "[DSB]Ann", "xtrn=SKARROW"}},
      {"CP437 letters in a name", {S("\0p\0[X]M\x81ller\0t\0"sv)}, State::Complete, 0, {"p", "[X]M\x81ller", "t"}},
      {"a field at its limit", {S("\0"sv) + std::string(64, 'p') + S("\0u\0t\0"sv)}, State::Complete, 0,
       {std::string(64, 'p'), "u", "t"}},
      {"not yet ended", {S("\0secret\0[FSX]Bob\0ansi"sv)}, State::Waiting, 0, {"secret", "[FSX]Bob", "ansi"}},
      {"nothing yet", {""}, State::Waiting, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Fed fed = FeedOpening(c.pieces);
    EXPECT_EQ(fed.state, c.state);
    EXPECT_EQ(fed.left, c.left);
    EXPECT_EQ(fed.opening.clientUser, c.opening.clientUser);
    EXPECT_EQ(fed.opening.serverUser, c.opening.serverUser);
    EXPECT_EQ(fed.opening.terminal, c.opening.terminal);
    EXPECT_EQ(fed.problem, "");
  }
}

TEST(RloginTest, AMalformedOpeningIsToldAtItsFirstBadByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t taken;  // bytes taken before the fault was seen
    const char* problem;
  };
  // `taken` leaves out the offending byte. For the long server name it is 1 + 3 + 64 = 68 of ten
  // million: the leading NUL, "pw" with its NUL, and the 64 allowed.
  const Case cases[] = {
      {"no leading NUL (a telnet client)", "\xff\xfd\x01", 0, "the opening begins with byte 0xff, not a NUL"},
      {"text where the NULs belong", "secret [FSX]Bob", 0, "the opening begins with byte 0x73, not a NUL"},
      {"a password over the limit", S("\0"sv) + std::string(65, 'p'), 65,
       "the client user name is longer than 64 bytes"},
      {"a name over the limit", S("\0pw\0"sv) + std::string(10'000'000, 'B'), 68,
       "the server user name is longer than 64 bytes"},
      {"a terminal over the limit", S("\0pw\0[F]B\0"sv) + std::string(100, 't'), 73,
       "the terminal is longer than 64 bytes"},
      {"a line end in a name", S("\0pw\0[F]B\r\n\0t\0"sv), 8, "the server user name holds the control byte 0x0d"},
      {"an escape in the terminal", S("\0pw\0[F]B\0\x1b[2J\0"sv), 9, "the terminal holds the control byte 0x1b"},
      {"DEL in the password", S("\0p\x7f\0"sv), 2, "the client user name holds the control byte 0x7f"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RloginOpeningReader reader;
    EXPECT_EQ(reader.Feed(c.bytes), c.taken);
    EXPECT_EQ(reader.state(), State::Malformed);
    EXPECT_EQ(reader.problem(), c.problem);
    // On a fresh reader these four NULs would be a complete opening, so taking 0 shows that
    // Malformed is final.
    EXPECT_EQ(reader.Feed(S("\0\0\0\0"sv)), 0u) << "nothing is taken after the fault";
  }
}

// Feeds the pieces one after another into one filter: the caller's bytes.
std::string Filtered(const std::vector<std::string>& pieces, RloginWindowFilter& filter) {
  std::string data;
  for (const std::string& piece : pieces) filter.Feed(piece, data);
  return data;
}

TEST(RloginTest, WindowSizeMessagesAreTakenOutOfTheCallersBytes) {
  // Twelve bytes: FF FF s s, then rows and columns, high byte first (0x0019 is 25, 0x0050 is 80),
  // then four bytes of pixel sizes.
  const std::string size80x25 = S("\xff\xffss\x00\x19\x00\x50\x00\x00\x00\x00"sv);
  struct Case {
    const char* what;
    std::vector<std::string> pieces;
    std::string data;
    int messages;
  };
  // Bytes that may begin a message are held until they match or fail. With three FFs the first is
  // let go and the other two start the message. Literals such as "\xff" "a" are in two parts
  // because a is a hex digit and would join the escape.
  const Case cases[] = {
      {"keys alone", {"2\x1b[A q"}, "2\x1b[A q", 0},
      {"a message alone", {size80x25}, "", 1},
      {"between keys", {"8" + size80x25 + "6"}, "86", 1},
      {"split into single bytes", [&] {
         std::vector<std::string> bytes;
         for (char c : "4" + size80x25 + "Q") bytes.emplace_back(1, c);
         return bytes;
       }(),
       "4Q", 1},
      {"two in a row", {size80x25 + size80x25}, "", 2},
      {"an FF of the caller's", {"\xff" "a"}, "\xff" "a", 0},
      {"FF FF and no message", {"\xff\xff" "a"}, "\xff\xff" "a", 0},
      {"FF FF s and no message", {"\xff\xffsx"}, "\xff\xffsx", 0},
      {"three FFs, then a message", {"\xff" + size80x25}, "\xff", 1},
      {"FF FF s, then a message", {"\xff\xffs" + size80x25}, "\xff\xffs", 1},
      {"a lone FF waits for the next byte", {"z\xff"}, "z", 0},
      {"and goes once it comes", {"z\xff", "y"}, "z\xffy", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RloginWindowFilter filter;
    EXPECT_EQ(Filtered(c.pieces, filter), c.data);
    EXPECT_EQ(filter.messages(), c.messages);
  }
  RloginWindowFilter filter;
  // 0x84 is 132 only when read as unsigned; as a signed char it would be -124. The nonzero pixel
  // sizes must not leak into rows or columns.
  Filtered({S("\xff\xffss\x00\x18\x00\x84\x02\x00\x01\x80"sv)}, filter);
  EXPECT_EQ(filter.rows(), 24);
  EXPECT_EQ(filter.columns(), 132);
}

}  // namespace
}  // namespace skarrow
