#include <string>
#include <string_view>

#include "core/door.h"
#include "dropfiles/drop_file_rules.h"
#include "dropfiles/drop_files.h"
#include "terminal/output.h"
#include "text/ascii.h"
#include "text/format.h"
#include "text/inert_text.h"
#include "text/number_text.h"

namespace skarrow {

namespace {

constexpr std::size_t kLastusBlock = 1083;
constexpr std::size_t kLastusSpeed = 1024;
constexpr std::size_t kLastusPort = 1026;
constexpr std::size_t kLastusMinutes = 1030;

constexpr std::size_t kPcboardBlock = 128;
constexpr std::size_t kPcboardGraphics = 11;
constexpr std::size_t kPcboardSpeed = 18;
// The connect speed is five characters; the binary user record number that
// follows must not run into it as more digits.
constexpr std::size_t kPcboardSpeedWidth = 5;
constexpr std::size_t kPcboardName = 84;
constexpr std::size_t kPcboardNameWidth = 25;
constexpr std::size_t kPcboardMinutes = 109;
constexpr std::size_t kPcboardPort = 125;

// One block read raw, as far as the file goes: a shorter file gives fewer
// bytes, and the fields past its end keep the values the record holds.
class Block {
 public:
  Block(InputFile& file, std::size_t size) {
    bytes_.reserve(size);
    while (bytes_.size() < size) {
      const int c = file.Get();
      if (c < 0) break;
      bytes_.push_back(static_cast<char>(c));
    }
  }
  bool Has(std::size_t offset, std::size_t width) const { return offset + width <= bytes_.size(); }
  uint8_t Byte(std::size_t offset) const { return static_cast<uint8_t>(bytes_[offset]); }
  uint16_t Word(std::size_t offset) const {
    return static_cast<uint16_t>(Byte(offset) | (Byte(offset + 1) << 8));
  }
  // At most `width` bytes from `offset`, as many as were read.
  std::string_view Text(std::size_t offset, std::size_t width) const {
    if (offset >= bytes_.size()) return {};
    return std::string_view(bytes_).substr(offset, width);
  }

 private:
  std::string bytes_;
};

std::string_view UpToZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// BBSes of today write the kind of a network connection where PCBOARD.SYS
// holds the speed: the first five letters of Telnet or RLogin, SSH or Raw,
// padded with blanks.
bool NamesNetworkConnection(std::string_view speed) {
  speed = UpToZero(speed);
  while (!speed.empty() && speed.back() == ' ') speed.remove_suffix(1);
  for (std::string_view word : {"Telne", "RLogi", "SSH", "Raw"}) {
    if (SameWordAnyCase(speed, word)) return true;
  }
  return false;
}

}  // namespace

std::string LastusFileName(const std::string& dropPath, int node) {
  // The node is kept in 16 bits and read back here as unsigned: a number above
  // 32767 on the command line names the file it asked for (/N40000 gives
  // LASTUS9c40.DAT), and a negative node its 16-bit pattern (/N-2, LASTUSfffe.DAT).
  const unsigned number = static_cast<uint16_t>(node);
  return Format("%sLASTUS%s%x.DAT", dropPath.c_str(), number < 16 ? "0" : "", number);
}

CallerCheck ReadLastus(Door& door, int node) {
  CallerInfo& caller = door.caller;
  const std::string fullName = LastusFileName(caller.dropPath, node);
  const std::string name = fullName.substr(caller.dropPath.size());
  if (caller.diagnostics) {
    SendLocal(door, Format("Reading drop file \"%s\" for node #%d\n", InertText(fullName).c_str(), node));
  }
  const auto file = OpenDropFile(door, name, "\aError reading Opus door file \"%s\"\n");
  const Block block(*file, kLastusBlock);

  if (block.Has(kLastusPort, 2)) caller.comPort = static_cast<uint8_t>(block.Byte(kLastusPort) + 1);
  const uint16_t speed = block.Has(kLastusSpeed, 2) ? block.Word(kLastusSpeed) : caller.baud;
  if (caller.diagnostics) SendLocal(door, Format("Using COM%d at %d baud\n", caller.comPort, speed));
  caller.baud = speed;
  if (caller.baud == 0) {
    caller.comPort = 0;
    SendLocal(door, "Baud rate is 0, assuming Local operation (COM0)\n");
  }
  if (block.Has(kLastusMinutes, 2)) caller.minutesLeft = static_cast<int16_t>(block.Word(kLastusMinutes));
  if (caller.diagnostics) SendLocal(door, Format("%d minutes left\n", caller.minutesLeft));
  // A name with no zero byte within the field's limit is cut at the limit.
  caller.name = CallerName(UpToZero(block.Text(0, kNameLimit)));
  if (caller.diagnostics) SendLocal(door, Format("User's name is \"%s\"\n", caller.name.c_str()));
  caller.lineFeeds = true;
  // The key wait comes after the caller's line is chosen, so that it reads
  // the sysop's keyboard and its prompt stays on the sysop's screen.
  return caller.diagnostics ? CallerCheck::DiagnosticKey : CallerCheck::None;
}

CallerCheck ReadPcboardSys(Door& door) {
  const auto file = OpenDropFile(door, "PCBOARD.SYS", "\aError reading PCBoard door file \"%s\"\n");
  const Block block(*file, kPcboardBlock);
  CallerInfo& caller = door.caller;

  if (block.Has(kPcboardPort, 1)) caller.comPort = static_cast<uint8_t>(block.Byte(kPcboardPort) - 0x30);
  const std::string_view speed = block.Text(kPcboardSpeed, kPcboardSpeedWidth);
  caller.baud = ReadNumber<uint16_t>(speed, kDropFileNumber);
  // A speed of 0 means a local caller, but a network caller has no speed.
  if (caller.baud == 0 && !NamesNetworkConnection(speed)) caller.comPort = 0;
  if (block.Has(kPcboardMinutes, 2)) caller.minutesLeft = static_cast<int16_t>(block.Word(kPcboardMinutes));
  std::string name = CallerName(UpToZero(block.Text(kPcboardName, kPcboardNameWidth)));
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // The blanks cut off may leave a 0xC2 at the end, which InertText blanks.
  caller.name = InertText(name);
  caller.lineFeeds = true;
  const bool ansi = block.Has(kPcboardGraphics, 1) && AsciiUpper(block.Byte(kPcboardGraphics)) == 'Y';
  return ansi ? CallerCheck::None : CallerCheck::AnsiQuestion;
}

}  // namespace skarrow
