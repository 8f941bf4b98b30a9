#pragma once

namespace skarrow {

// The screen the door draws for, the caller's and the local one alike, in
// character cells: the planes, the model of the local screen and the tests'
// terminals all have this size.
inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;

}  // namespace skarrow
