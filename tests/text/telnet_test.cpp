/*
 * Checks both directions of the telnet layer: the decoder splits what the client sends into the
 * caller's data and the answers to send back, while the encoder, the opening and the sequence end
 * concern what goes out. The decoder carries its state from one Feed to the next, so a command, a
 * CR pair or a subnegotiation may be cut anywhere. Tables give exact bytes; a seeded random test
 * then compares whole streams with the same streams in pieces.
 */
#include "text/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skarrow {
namespace {

// Takes ints because 255 in a braced list of char would be a narrowing error where char is signed.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s.push_back(static_cast<char>(b));
  return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int ECHO = 1, SGA = 3, TTYPE = 24, NAWS = 31;

struct Decoded {
  std::string data;
  std::string reply;
};

// Feeds the chunks one after another into one decoder.
Decoded Decode(const std::vector<std::string>& chunks) {
  TelnetDecoder decoder;
  Decoded out;
  for (const std::string& chunk : chunks) decoder.Feed(chunk, out.data, out.reply);
  return out;
}

TEST(TelnetTest, DecoderSeparatesDataFromTelnet) {
  struct Case {
    const char* what;
    std::vector<std::string> chunks;
    std::string data;
    std::string reply;
  };
  // A fresh decoder counts ECHO and SGA as already offered, so DO for either gets no answer. A
  // repeated DONT ECHO or WILL SGA is silent too, which keeps two ends from acknowledging each
  // other for ever. A CR swallows an LF or NUL directly behind it, also across reads, but a
  // command in between breaks the pair: CR, IAC NOP, LF gives both characters.
  const Case cases[] = {
      {"plain keys and CP437", {"8\x7f" "a\xB0"}, "8\x7f" "a\xB0", ""},
      {"IAC IAC is 255", {B({'a', IAC, IAC, 'b'})}, B({'a', 255, 'b'}), ""},
      {"IAC IAC split", {B({IAC}), B({IAC, 'x'})}, B({255, 'x'}), ""},
      {"CR NUL is CR", {B({'a', 13, 0, 'b'})}, "a\rb", ""},
      {"CR LF is CR", {"a\r\nb"}, "a\rb", ""},
      {"CR then LF in the next read", {"a\r", "\nb"}, "a\rb", ""},
      {"CR then NUL in the next read", {"\r", B({0})}, "\r", ""},
      {"lone CR stays", {"\rx"}, "\rx", ""},
      {"CR CR LF", {"\r\r\n"}, "\r\r", ""},
      {"LF alone stays", {"\n"}, "\n", ""},
      {"NUL alone stays", {B({0, 'q'})}, B({0, 'q'}), ""},
      {"DO ECHO agrees with the offer", {B({IAC, DO, ECHO, 'k'})}, "k", ""},
      {"DO SGA agrees with the offer", {B({IAC, DO, SGA})}, "", ""},
      {"DO of anything else is refused", {B({IAC, DO, TTYPE})}, "", B({IAC, WONT, TTYPE})},
      {"DONT ECHO is acknowledged once",
       {B({IAC, DONT, ECHO, IAC, DONT, ECHO})},
       "",
       B({IAC, WONT, ECHO})},
      {"DONT ECHO then DO ECHO", {B({IAC, DONT, ECHO, IAC, DO, ECHO})}, "", B({IAC, WONT, ECHO, IAC, WILL, ECHO})},
      {"DONT of an option never on", {B({IAC, DONT, NAWS})}, "", ""},
      {"WILL SGA is accepted once", {B({IAC, WILL, SGA, IAC, WILL, SGA})}, "", B({IAC, DO, SGA})},
      {"WILL NAWS is refused", {B({IAC, WILL, NAWS})}, "", B({IAC, DONT, NAWS})},
      {"client may not echo", {B({IAC, WILL, ECHO})}, "", B({IAC, DONT, ECHO})},
      {"WONT of a refused option", {B({IAC, WONT, NAWS})}, "", ""},
      {"WONT SGA after accepting it", {B({IAC, WILL, SGA, IAC, WONT, SGA})}, "", B({IAC, DO, SGA, IAC, DONT, SGA})},
      {"negotiation split three ways", {B({IAC}), B({DO}), B({TTYPE, 'z'})}, "z", B({IAC, WONT, TTYPE})},
      {"subnegotiation consumed", {B({'a', IAC, SB, NAWS, 0, 80, 0, 24, IAC, SE, 'b'})}, "ab", ""},
      {"subnegotiation with IAC IAC inside", {B({IAC, SB, NAWS, 0, IAC, IAC, 0, 24, IAC, SE, 'c'})}, "c", ""},
      {"subnegotiation split", {B({IAC, SB, TTYPE, 0}), B({'X', 'T', IAC}), B({SE, 'd'})}, "d", ""},
      {"NOP and GA dropped", {B({'a', IAC, 241, IAC, 249, 'b'})}, "ab", ""},
      {"CR before a command", {B({13, IAC, 241, 10})}, "\r\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Decoded got = Decode(c.chunks);
    EXPECT_EQ(got.data, c.data);
    EXPECT_EQ(got.reply, c.reply);
  }
}

TEST(TelnetTest, EndlessSubnegotiationGivesTheLineBack) {
  TelnetDecoder decoder;
  std::string data, reply;
  decoder.Feed(B({IAC, SB, TTYPE}), data, reply);
  decoder.Feed(std::string(5000, 'x'), data, reply);
  // No IAC SE came, so the decoder must have given up within the 5000 bytes. Where it did is left
  // open: any x's that came through are discarded here.
  data.clear();
  decoder.Feed("keys", data, reply);
  EXPECT_EQ(data, "keys");
}

TEST(TelnetTest, HowTheBytesAreSplitChangesNothing) {
  // Seeded random streams rich in telnet bytes, fed whole and in random
  // pieces: the same data and the same answers either way.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The low bits of such a generator repeat after few steps (bit 0 just alternates), so the high
    // ones are used.
    return (seed >> 16) & 0x7FFF;
  };
  const int pool[] = {IAC, IAC, DO, DONT, WILL, WONT, SB, SE, ECHO, SGA, NAWS, 13, 10, 0, 'a', 0xB0};
  for (int round = 0; round < 200; ++round) {
    std::string stream;
    const int length = static_cast<int>(next() % 300);
    for (int i = 0; i < length; ++i) stream.push_back(static_cast<char>(pool[next() % std::size(pool)]));
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t size = 1 + next() % 7;
      pieces.push_back(stream.substr(at, size));
      at += size;
    }
    SCOPED_TRACE(round);
    const Decoded whole = Decode({stream});
    const Decoded split = Decode(pieces);
    EXPECT_EQ(split.data, whole.data);
    EXPECT_EQ(split.reply, whole.reply);
  }
}

TEST(TelnetTest, EncoderDoublesOnlyIac) {
  EXPECT_EQ(TelnetEncode(B({'a', 255, 254, 0, 13, 10, 0xB0, 255, 255})),
            B({'a', 255, 255, 254, 0, 13, 10, 0xB0, 255, 255, 255, 255}));
  EXPECT_EQ(TelnetEncode(""), "");
  // What the encoder makes, the decoder gives back (CR aside).
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != 13) all.push_back(static_cast<char>(b));
  }
  // The list ends in 255, which undoubled would be held as the start of a command and be missing
  // here.
  EXPECT_EQ(Decode({TelnetEncode(all)}).data, all);
}

TEST(TelnetTest, SequenceEndKeepsACutSequenceWhole) {
  const std::string out = B({'a', IAC, IAC, 'b', IAC, WILL, ECHO, 0xFB, 'c'});
  struct Case {
    std::size_t written;
    std::size_t end;
  };
  // These are counts, not indexes: after 2 bytes the pair IAC IAC is cut, so the end is 3; after 5
  // or 6 the cut lies in IAC WILL ECHO, which ends at 7. The 0xFB at index 7 has WILL's value but
  // no IAC before it, so it is data and 8 stays 8.
  const Case cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 3}, {4, 4}, {5, 7}, {6, 7}, {7, 7}, {8, 8}, {9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    EXPECT_EQ(TelnetSequenceEnd(out, c.written), c.end);
  }
}

TEST(TelnetTest, OpeningAsksForCharacterMode) {
  // A fresh decoder takes these two offers as already made, so both must change together.
  EXPECT_EQ(TelnetOpening(), B({IAC, WILL, ECHO, IAC, WILL, SGA}));
}

}  // namespace
}  // namespace skarrow
