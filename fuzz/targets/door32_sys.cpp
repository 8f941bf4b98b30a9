// The DOOR32 door mode's drop file as the BBS writes it, with the caller's
// data and the handle of the caller's line in it: through start-up, then the
// name everywhere it is shown. The descriptors the door inherits are a mix of
// every kind (standard input a terminal or a TCP socket, as the input's
// length says), so a handle of -1, 0 or N meets each answer of
// DescribeDescriptor.

#include <string>

#include "harness/fuzz_door.h"
#include "harness/fuzz_target.h"

SKARROW_FUZZ_TARGET(door32_sys) {
  using namespace skarrow;
  using namespace skarrow::fuzz;
  FuzzRun run(400);
  FuzzPlatform& fake = run.fake;
  fake.descriptors = {
      {0, size % 2 == 0 ? DescriptorKind::NotSocket : DescriptorKind::TcpSocket},
      {3, DescriptorKind::TcpSocket},
      {4, DescriptorKind::OtherSocket},
      {5, DescriptorKind::NotSocket},
      {7, DescriptorKind::TcpSocket},
  };
  AddDropFile(fake, data, size, "DOOR32.SYS");
  RunStartup(run, {"DOOR32"});
  // The line start-up takes is one the BBS handed over, or standard input
  // and output: never a descriptor that is not open.
  if (fake.lineChoices.size() > 1) FuzzFailure("the caller's line chosen twice");
  for (const LineChoice& line : fake.lineChoices) {
    if (line.kind == LineKind::SerialDevice) FuzzFailure("a serial device from a drop file");
    if (line.kind == LineKind::InheritedDescriptor && fake.DescribeDescriptor(line.descriptor) == DescriptorKind::NotOpen) {
      FuzzFailure("the caller's line on handle " + std::to_string(line.descriptor) + ", which is not open");
    }
  }
}
