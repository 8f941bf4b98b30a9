#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dropfiles/drop_fixture.h"

namespace skarrow {
namespace {

std::string Dorinfo(const std::string& port, const std::string& baud, const std::string& first,
                    const std::string& last, const std::string& ansi, const std::string& minutes) {
  return DosLines({"THE PIT BBS", "SYSOP", "NAME", port, baud, "0", first, last, "SPRINGFIELD", ansi, "50",
                   minutes});
}

TEST(DorinfoReader, FieldsAndTheirRules) {
  struct Case {
    const char* trace;
    std::string content;
    CallerWant want;
  };
  const std::string longFirst = Repeat('A', 30);
  const std::string longLast = Repeat('B', 30);
  const Case cases[] = {
      {"a remote caller", Dorinfo("COM2", "2400 BAUD,N,8,1", "John", "Smith", "1", "45"),
       {"John Smith", 2, 2400, 45, CallerCheck::None}},
      {"COM0 is local", Dorinfo("COM0", "2400 BAUD,N,8,1", "John", "Smith", "1", "45"),
       {"John Smith", 0, 2400, 45, CallerCheck::None}},
      {"baud 0 is local", Dorinfo("COM2", "0 BAUD,N,8,1", "John", "Smith", "1", "45"),
       {"John Smith", 0, 0, 45, CallerCheck::None}},
      {"empty line 8: no trailing blank", Dorinfo("COM1", "9600", "John", "", "1", "45"),
       {"John", 1, 9600, 45, CallerCheck::None}},
      {"ANSI 2", Dorinfo("COM1", "9600", "Jo", "", "2", "45"), {"Jo", 1, 9600, 45, CallerCheck::None}},
      {"ANSI 0 asks", Dorinfo("COM1", "9600", "Jo", "", "0", "45"),
       {"Jo", 1, 9600, 45, CallerCheck::AnsiQuestion}},
      {"empty ANSI line asks", Dorinfo("COM1", "9600", "Jo", "", "", "45"),
       {"Jo", 1, 9600, 45, CallerCheck::AnsiQuestion}},
      {"ANSI as a word asks", Dorinfo("COM1", "9600", "Jo", "", "YES", "45"),
       {"Jo", 1, 9600, 45, CallerCheck::AnsiQuestion}},
      {"numbers with blanks and signs", Dorinfo("COM 3", "  +19200", "Jo", "", " 1", "-5"),
       {"Jo", 3, 19200, -5, CallerCheck::None}},
      {"numbers keep their field's width", Dorinfo("COM258", "70000", "Jo", "", "1", "40000"),
       {"Jo", 2, 4464, -25536, CallerCheck::None}},
      {"a port line of three characters or fewer is local", Dorinfo("CO", "9600", "Jo", "", "1", "45"),
       {"Jo", 0, 9600, 45, CallerCheck::None}},
      {"a bare digit is no port", Dorinfo("2", "9600", "Jo", "", "1", "45"),
       {"Jo", 0, 9600, 45, CallerCheck::None}},
      {"a long name is cut to 42", Dorinfo("COM1", "9600", longFirst, longLast, "1", "45"),
       {longFirst + " " + Repeat('B', 11), 1, 9600, 45, CallerCheck::None}},
      {"control characters in the name become blanks", Dorinfo("COM1", "9600", "Jo\x1b[2J", "\aSmith", "1", "45"),
       {"Jo [2J  Smith", 1, 9600, 45, CallerCheck::None}},
      {"LF line ends", "B\nS\nN\nCOM2\n2400\n0\nAnn\nLee\nX\n1\n5\n30\n",
       {"Ann Lee", 2, 2400, 30, CallerCheck::None}},
      {"a file that stops after line 5 leaves the rest at its start values",
       DosLines({"B", "S", "N", "COM2", "2400"}), {"", 2, 2400, 240, CallerCheck::AnsiQuestion}},
      {"no baud line: baud 0, so local", DosLines({"B", "S", "N", "COM2"}),
       {"", 0, 0, 240, CallerCheck::AnsiQuestion}},
      {"Ctrl-Z ends the file", DosLines({"B", "S", "N", "COM2", "2400", "0", "Ann\x1a", "Lee", "X", "1", "5", "30"}),
       {"Ann", 2, 2400, 240, CallerCheck::AnsiQuestion}},
      {"an empty file", "", {"", 0, 0, 240, CallerCheck::AnsiQuestion}},
      // 78 characters and the line feed make one read of 79; one more character
      // and the line feed is left over as a line of its own.
      {"a line of 78 characters is one line",
       DosLines({Repeat('x', 78), "S", "N", "COM2", "2400", "0", "Ann", "Bob", "", "1", "5", "30"}),
       {"Ann Bob", 2, 2400, 30, CallerCheck::None}},
      {"a line of 79 characters pushes the rest down",
       DosLines({Repeat('x', 79), "S", "N", "COM2", "2400", "0", "Ann", "Bob", "", "1", "5", "30"}),
       {"0 Ann", 0, 0, 5, CallerCheck::AnsiQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kStandard);
    bench.fake.AddFile("DORINFO1.DEF", c.content);
    ExpectCaller(bench, bench.Read([](Door& d) { return ReadDorinfo(d, 1); }), c.want);
    EXPECT_EQ(bench.fake.local, "");
  }
}

TEST(DorinfoReader, TheNodeNamesTheFileAndThePathIsKept) {
  DropBench bench(kStandard);
  bench.door.caller.dropPath = "C:\\BBS\\NODE3\\";
  bench.fake.AddFile("C:/BBS/NODE3/DORINFO3.DEF", Dorinfo("COM1", "2400", "Ann", "", "1", "20"));
  ExpectCaller(bench, bench.Read([](Door& d) { return ReadDorinfo(d, 3); }), {"Ann", 1, 2400, 20, CallerCheck::None});
}

std::string DoorSys(const std::string& port, const std::string& baud, const std::string& name,
                    const std::string& minutes, const std::string& graphics) {
  return DosLines({port, baud, "8", "1", "19200", "Y", "Y", "Y", "Y", name, "SPRINGFIELD", "555-1234",
                   "555-1234", "SECRET", "30", "12", "01/01/94", "2700", minutes, graphics});
}

TEST(DoorSysReader, FieldsAndTheirRules) {
  struct Case {
    const char* trace;
    std::string content;
    CallerWant want;
  };
  const Case cases[] = {
      {"COM2", DoorSys("COM2:", "2400", "JOHN SMITH", "45", "GR"), {"JOHN SMITH", 2, 2400, 45, CallerCheck::None}},
      {"COM0 is local", DoorSys("COM0:", "2400", "JOHN SMITH", "45", "GR"),
       {"JOHN SMITH", 0, 2400, 45, CallerCheck::None}},
      {"baud 0 leaves the port alone", DoorSys("COM2:", "0", "JO", "45", "GR"), {"JO", 2, 0, 45, CallerCheck::None}},
      {"gr counts as ANSI", DoorSys("COM1:", "2400", "JO", "45", "gr"), {"JO", 1, 2400, 45, CallerCheck::None}},
      {"NG asks", DoorSys("COM1:", "2400", "JO", "45", "NG"), {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"GR with more on the line asks", DoorSys("COM1:", "2400", "JO", "45", "GR "),
       {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"Gr counts as ANSI", DoorSys("COM1:", "2400", "JO", "45", "Gr"), {"JO", 1, 2400, 45, CallerCheck::None}},
      {"G alone asks", DoorSys("COM1:", "2400", "JO", "45", "G"), {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"GRX asks", DoorSys("COM1:", "2400", "JO", "45", "GRX"), {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"blank before GR asks", DoorSys("COM1:", "2400", "JO", "45", " GR"),
       {"JO", 1, 2400, 45, CallerCheck::AnsiQuestion}},
      {"a long name is cut to 42", DoorSys("COM1:", "2400", Repeat('N', 60), "45", "GR"),
       {Repeat('N', 42), 1, 2400, 45, CallerCheck::None}},
      {"no line 20 asks", DosLines({"COM1:", "2400", "8", "1", "19200", "Y", "Y", "Y", "Y", "JO"}),
       {"JO", 1, 2400, 240, CallerCheck::AnsiQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kDoorSys);
    bench.fake.AddFile("DOOR.SYS", c.content);
    ExpectCaller(bench, bench.Read(ReadDoorSys), c.want);
    EXPECT_EQ(bench.fake.local, "");
  }
}

TEST(DoorSysReader, ALowerCaseFileNameIsFound) {
  DropBench bench(kDoorSys);
  bench.door.caller.dropPath = "/srv/bbs/node1\\";
  bench.fake.AddFile("/srv/bbs/node1/door.sys", DoorSys("COM1:", "38400", "Ann", "12", "GR"));
  ExpectCaller(bench, bench.Read(ReadDoorSys), {"Ann", 1, 38400, 12, CallerCheck::None});
}

std::string Chain(const std::string& name, const std::string& remote, const std::string& seconds,
                  const std::string& port) {
  return DosLines({"1", name, "JOHN SMITH", "", "21", "M", "0", "01/01/94", "80", "25", "255", "0", "0", "0",
                   remote, seconds, "C:\\WWIV\\GFILES\\", "C:\\WWIV\\DATA\\", "940101.LOG", "2400", port,
                   "THE PIT", "SYSOP"});
}

TEST(ChainTxtReader, FieldsAndTheirRules) {
  struct Case {
    const char* trace;
    std::string content;
    CallerWant want;
  };
  const Case cases[] = {
      {"remote on COM2 with an hour", Chain("JOHNNY", "1", "3600", "2"), {"JOHNNY", 2, 0, 60, CallerCheck::None}},
      {"remote flag 0 is local whatever line 21 says", Chain("JOHNNY", "0", "3600", "2"),
       {"JOHNNY", 0, 0, 60, CallerCheck::None}},
      {"119 seconds give 1 minute", Chain("JOHNNY", "1", "119", "1"), {"JOHNNY", 1, 0, 1, CallerCheck::None}},
      {"seconds are 16-bit signed", Chain("JOHNNY", "1", "40000", "1"), {"JOHNNY", 1, 0, -425, CallerCheck::None}},
      {"negative seconds drop the remainder towards 0", Chain("JOHNNY", "1", "-119", "1"),
       {"JOHNNY", 1, 0, -1, CallerCheck::None}},
      {"the port keeps its low 8 bits", Chain("JOHNNY", "1", "600", " 258"), {"JOHNNY", 2, 0, 10, CallerCheck::None}},
      {"no line 21 is local", DosLines({"1", "ANN", "", "", "", "", "", "", "", "", "", "", "", "", "1", "600"}),
       {"ANN", 0, 0, 10, CallerCheck::None}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kWwiv);
    bench.door.caller.baud = 2400;  // the file's speed is never taken
    bench.fake.AddFile("CHAIN.TXT", c.content);
    ExpectCaller(bench, bench.Read(ReadChainTxt), c.want);
  }
}

TEST(GendorReader, FieldsAndTheirRules) {
  struct Case {
    const char* trace;
    std::string content;
    CallerWant want;
  };
  const Case cases[] = {
      {"remote on COM1", DosLines({"JOHN", "SMITH", "COM1", "60"}), {"", 1, 0, 60, CallerCheck::CarrierTest}},
      {"COM0 is local", DosLines({"JOHN", "SMITH", "COM0", "60"}), {"", 0, 0, 60, CallerCheck::CarrierTest}},
      // Line 3 is read 39 characters at a time, line 4 nine at a time.
      {"a long line 3 runs into line 4", DosLines({"J", "S", "COM2" + Repeat(' ', 35) + "77", "60"}),
       {"", 2, 0, 77, CallerCheck::CarrierTest}},
      {"line 4 is read nine characters long", DosLines({"J", "S", "COM2", "         12"}),
       {"", 2, 0, 0, CallerCheck::CarrierTest}},
      {"two lines only", DosLines({"J", "S"}), {"", 0, 0, 240, CallerCheck::CarrierTest}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kGeneric);
    bench.door.caller.baud = 2400;
    bench.fake.AddFile("GENDOR0.TXT", c.content);
    ExpectCaller(bench, bench.Read([](Door& d) { return ReadGendor(d, 0); }), c.want);
  }
}

}  // namespace
}  // namespace skarrow
