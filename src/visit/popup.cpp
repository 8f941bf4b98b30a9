/*
 * Hands timed boxes to ShowNotice and runs the key-closed kind itself.
 */
#include "visit/popup.h"

#include "terminal/box.h"
#include "visit/input.h"

namespace skarrow {

uint8_t PopupBox(Door& door, int column, int row, int seconds, std::string_view message) {
  if (seconds > 0) {
    ShowNotice(door, column, row, seconds, message);
    return 0;
  }
  const Box box = OpenBox(door, column, row, message);
  // Never 0, since WaitForKey skips zeros, so 0 still means a timed box.
  const uint8_t key = WaitForKey(door);
  CloseBox(door, box);
  return key;
}

}  // namespace skarrow
