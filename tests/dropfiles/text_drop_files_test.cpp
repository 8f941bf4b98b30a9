/*
 * Runs the drop file readers over a fake platform and compares the caller record they leave with
 * what the file should give. Small builders make a file from the tested fields and fixed text, and
 * a table pairs such contents with a CallerWant. For each table case a fresh DropBench gets the
 * file, Read runs the reader, and ExpectCaller checks the record and the returned CallerCheck.
 * Minutes that the file does not reach stay at 240, their start value. A reader can also end the
 * program, and then Read returns nothing.
 */
#include <gtest/gtest.h>

#include <map>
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
  // Joined by a blank these make 61 characters; the cut at 42 leaves 30 + 1 + 11, so 11 of the
  // last name.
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
    // A fresh bench puts the record back at its start values; otherwise a short file would show
    // what the case before it left.
    DropBench bench(kStandard);
    bench.fake.AddFile("DORINFO1.DEF", c.content);
    // Read takes a function of the door alone, so the lambda supplies the node that names the
    // file.
    ExpectCaller(bench, bench.Read([](Door& d) { return ReadDorinfo(d, 1); }), c.want);
    EXPECT_EQ(bench.fake.local, "");
  }
}

TEST(DorinfoReader, TheNodeNamesTheFileAndThePathIsKept) {
  DropBench bench(kStandard);
  // The path already ends in a backslash, so the file name can follow directly. The fake holds the
  // file under forward slashes, so the separators have to be turned before it is found.
  bench.door.caller.dropPath = "C:\\BBS\\NODE3\\";
  bench.fake.AddFile("C:/BBS/NODE3/DORINFO3.DEF", Dorinfo("COM1", "2400", "Ann", "", "1", "20"));
  ExpectCaller(bench, bench.Read([](Door& d) { return ReadDorinfo(d, 3); }), {"Ann", 1, 2400, 20, CallerCheck::None});
}

TEST(DorinfoReader, NodesFromTenOnMayNameTheFileWithALetter) {
  struct Case {
    int node;
    std::string file;    // the one the BBS wrote
    bool read;
  };
  // The letter is 'A' + node - 10: node 15 gives F and node 35 gives Z. Node 36 would give '[',
  // the character after Z, so that name is not accepted and the file stays unread. Node 10 is also
  // found under its decimal name.
  const Case cases[] = {
      {10, "DORINFOA.DEF", true},
      {15, "dorinfof.def", true},
      {16, "DORINFOG.DEF", true},
      {35, "DORINFOZ.DEF", true},
      {36, "DORINFO[.DEF", false},
      {9, "DORINFO9.DEF", true},
      {10, "DORINFO10.DEF", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    DropBench bench(kStandard);
    bench.fake.AddFile(c.file, Dorinfo("COM1", "2400", "Ann", "", "1", "20"));
    const auto check = bench.Read([&](Door& d) { return ReadDorinfo(d, c.node); });
    if (c.read) {
      ExpectCaller(bench, check, {"Ann", 1, 2400, 20, CallerCheck::None});
    } else {
      // The reader ended the program instead of returning, so there is no record to compare.
      EXPECT_FALSE(check.has_value());
      // The file named is the decimal one.
      EXPECT_EQ(bench.fake.local.find("\aError reading Standard door file \".\\DORINFO36.DEF\"\n"), 0u)
          << bench.fake.local;
    }
  }
  // Both there: the decimal name is read.
  DropBench bench(kStandard);
  // The two files differ just in the caller's name, which tells which one was read.
  bench.fake.AddFile("DORINFO12.DEF", Dorinfo("COM1", "2400", "Decimal", "", "1", "20"));
  bench.fake.AddFile("DORINFOC.DEF", Dorinfo("COM1", "2400", "Letter", "", "1", "20"));
  ExpectCaller(bench, bench.Read([](Door& d) { return ReadDorinfo(d, 12); }),
               {"Decimal", 1, 2400, 20, CallerCheck::None});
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
  // A Linux folder with a backslash at its end: both the separator and the case of the file name
  // have to be settled before the file is found.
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
    // With 2400 set beforehand, the 0 in the table shows that the reader clears the baud itself.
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

std::string Door32(const std::string& type, const std::string& handle, const std::string& alias,
                   const std::string& emulation, const std::string& node = "3") {
  return DosLines({type, handle, "38400", "THE PIT BBS", "17", "John Smith", alias, "20", "45", emulation, node});
}

TEST(Door32Reader, FieldsTheLineAndTheirRules) {
  constexpr auto kTcp = DescriptorKind::TcpSocket;
  constexpr auto kTty = DescriptorKind::NotSocket;
  struct Case {
    const char* trace;
    std::string content;
    // A descriptor that is missing from this map counts as not open.
    std::map<int, DescriptorKind> descriptors;
    CallerWant want;
    LineKind line;
    int descriptor;
  };
  const LineKind kStdio = LineKind::StandardIo;
  const LineKind kHandle = LineKind::InheritedDescriptor;
  const Case cases[] = {
      {"telnet on socket 5", Door32("2", "5", "Jo", "1"), {{5, kTcp}}, {"Jo", 1, 38400, 45, CallerCheck::None},
       kHandle, 5},
      {"telnet with handle -1 is on standard input/output", Door32("2", "-1", "Jo", "1"), {},
       {"Jo", 1, 38400, 45, CallerCheck::None}, kStdio, -1},
      {"telnet with handle 0 is on standard input/output", Door32("2", "0", "Jo", "1"), {},
       {"Jo", 1, 38400, 45, CallerCheck::None}, kStdio, -1},
      {"serial on the device's descriptor", Door32("1", "4", "Jo", "1"), {{4, kTty}},
       {"Jo", 1, 38400, 45, CallerCheck::None}, kHandle, 4},
      {"serial on standard input", Door32("1", "0", "Jo", "1"), {{0, kTty}}, {"Jo", 1, 38400, 45, CallerCheck::None},
       kHandle, 0},
      {"local: the handle is not looked at", Door32("0", "9", "Jo", "1"), {},
       {"Jo", 0, 38400, 45, CallerCheck::None}, kStdio, -1},
      {"a type that is a word is local", Door32("TELNET", "5", "Jo", "1"), {{5, kTcp}},
       {"Jo", 0, 38400, 45, CallerCheck::None}, kStdio, -1},
      {"another type is a network caller", Door32("3", "5", "Jo", "1"), {{5, kTcp}},
       {"Jo", 1, 38400, 45, CallerCheck::None}, kHandle, 5},
      {"ASCII asks the ANSI question", Door32("2", "5", "Jo", "0"), {{5, kTcp}},
       {"Jo", 1, 38400, 45, CallerCheck::AnsiQuestion}, kHandle, 5},
      {"AVATAR plays", Door32("2", "5", "Jo", "2"), {{5, kTcp}}, {"Jo", 1, 38400, 45, CallerCheck::None}, kHandle, 5},
      {"no alias gives the real name", Door32("2", "5", "", "1"), {{5, kTcp}},
       {"John Smith", 1, 38400, 45, CallerCheck::None}, kHandle, 5},
      {"control characters in the alias become blanks", Door32("2", "5", "J\x1b[2Jo", "1"), {{5, kTcp}},
       {"J [2Jo", 1, 38400, 45, CallerCheck::None}, kHandle, 5},
      {"a long alias is cut to 42", Door32("2", "5", Repeat('A', 50), "1"), {{5, kTcp}},
       {Repeat('A', 42), 1, 38400, 45, CallerCheck::None}, kHandle, 5},
      {"LF line ends", "2\n5\n9600\nBBS\n1\nAnn Lee\nAnn\n10\n30\n1\n2\n", {{5, kTcp}},
       {"Ann", 1, 9600, 30, CallerCheck::None}, kHandle, 5},
      {"a file that stops after the handle", DosLines({"2", "-1"}), {}, {"", 1, 0, 240, CallerCheck::AnsiQuestion},
       kStdio, -1},
      {"a file that stops before the emulation asks", DosLines({"2", "5", "0", "B", "1", "R", "Al", "9", "12"}),
       {{5, kTcp}}, {"Al", 1, 0, 12, CallerCheck::AnsiQuestion}, kHandle, 5},
      {"an empty file is a local caller", "", {}, {"", 0, 0, 240, CallerCheck::AnsiQuestion}, kStdio, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.trace);
    DropBench bench(kDoor32);
    bench.fake.descriptors = c.descriptors;
    bench.fake.AddFile("DOOR32.SYS", c.content);
    ExpectCaller(bench, bench.Read(ReadDoor32Sys), c.want);
    // Standard input/output goes with descriptor -1, so a handle that was not taken must not
    // linger in the line.
    EXPECT_EQ(bench.door.link.line.kind, c.line);
    EXPECT_EQ(bench.door.link.line.descriptor, c.descriptor);
    EXPECT_EQ(bench.fake.local, "");
  }
}

TEST(Door32Reader, TheNodeComesFromTheFileUnlessGivenAndTheNameInAnyCase) {
  DropBench bench(kDoor32);
  bench.door.caller.dropPath = "/srv/bbs/node7\\";
  bench.fake.descriptors[5] = DescriptorKind::TcpSocket;
  bench.fake.AddFile("/srv/bbs/node7/door32.sys", Door32("2", "5", "Jo", "1", "7"));
  ExpectCaller(bench, bench.Read(ReadDoor32Sys), {"Jo", 1, 38400, 45, CallerCheck::None});
  EXPECT_EQ(bench.door.caller.node, 7);

  // A second bench is needed because the first has its node set by now; here the file's 7 must not
  // replace the 2.
  DropBench given(kDoor32);
  given.door.caller.node = 2;  // /N2
  given.fake.descriptors[5] = DescriptorKind::TcpSocket;
  given.fake.AddFile("DOOR32.SYS", Door32("2", "5", "Jo", "1", "7"));
  ExpectCaller(given, given.Read(ReadDoor32Sys), {"Jo", 1, 38400, 45, CallerCheck::None});
  EXPECT_EQ(given.door.caller.node, 2);
}

TEST(Door32Reader, TheCommandLinesLineWinsOverTheFiles) {
  const LineChoice givenLines[] = {
      {LineKind::InheritedDescriptor, 9, ""},
      {LineKind::SerialDevice, -1, "/dev/ttyS0"},
  };
  for (const LineChoice& given : givenLines) {
    SCOPED_TRACE(given.descriptor);
    DropBench bench(kDoor32);
    bench.door.link.line = given;
    // The file's handle is not even looked at: it need not be open.
    bench.fake.AddFile("DOOR32.SYS", Door32("2", "5", "Jo", "1"));
    // The file still supplies the name, port, baud and minutes; the choice of line is what it
    // loses.
    ExpectCaller(bench, bench.Read(ReadDoor32Sys), {"Jo", 1, 38400, 45, CallerCheck::None});
    EXPECT_EQ(bench.door.link.line.kind, given.kind);
    EXPECT_EQ(bench.door.link.line.descriptor, given.descriptor);
    EXPECT_EQ(bench.door.link.line.device, given.device);
  }
}

TEST(Door32Reader, AHandleThatIsNoLineEndsTheVisitAsAnUnreadableFileDoes) {
  struct Case {
    const char* type;
    const char* handle;
    std::map<int, DescriptorKind> descriptors;
    const char* says;
  };
  // Type 2 wants a connected TCP socket. Type 1 treats -1 as a handle like any other and finds it
  // not open, where type 2 would go to standard input/output.
  const Case cases[] = {
      {"2", "7", {}, "handle 7 is not an open descriptor"},
      {"2", "7", {{7, DescriptorKind::NotSocket}}, "handle 7 is not a socket"},
      {"2", "7", {{7, DescriptorKind::OtherSocket}}, "handle 7 is a socket, but not TCP/IP"},
      {"2", "7", {{7, DescriptorKind::ListeningSocket}}, "handle 7 is a listening socket, not a connection"},
      {"2", "7", {{7, DescriptorKind::UnconnectedSocket}}, "handle 7 is a socket that is not connected"},
      {"1", "-1", {}, "handle -1 is not an open descriptor"},
      {"1", "12", {}, "handle 12 is not an open descriptor"},
      // No caller is on a socket that listens or has no other end, whatever
      // the connection type says.
      {"1", "7", {{7, DescriptorKind::ListeningSocket}}, "handle 7 is a listening socket, not a connection"},
      {"1", "7", {{7, DescriptorKind::UnconnectedSocket}}, "handle 7 is a socket that is not connected"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    DropBench bench(kDoor32);
    bench.fake.descriptors = c.descriptors;
    bench.fake.AddFile("DOOR32.SYS", Door32(c.type, c.handle, "Jo", "1"));
    EXPECT_FALSE(bench.Read(ReadDoor32Sys).has_value());
    ASSERT_TRUE(bench.exit.has_value());
    EXPECT_EQ(bench.exit->code, 0);
    EXPECT_EQ(bench.fake.local, std::string("\aDoor32 door file \".\\DOOR32.SYS\": ") + c.says +
                                    "\nReturning you to the BBS...\n\n");
    EXPECT_EQ(bench.fake.sleeps, std::vector<int>{4000});
    // As for a file that can't be read, the exit touches no line.
    EXPECT_TRUE(bench.fake.int14Calls.empty());
    EXPECT_EQ(bench.fake.remote, "");
  }
  // On a serial line any open descriptor will do.
  DropBench bench(kDoor32);
  // The table above refuses this same kind of socket for type 2; type 1 accepts it.
  bench.fake.descriptors[7] = DescriptorKind::OtherSocket;
  bench.fake.AddFile("DOOR32.SYS", Door32("1", "7", "Jo", "1"));
  ExpectCaller(bench, bench.Read(ReadDoor32Sys), {"Jo", 1, 38400, 45, CallerCheck::None});
}

}  // namespace
}  // namespace skarrow
