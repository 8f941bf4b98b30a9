#include "core/direction.h"

namespace skarrow {

Step DirectionStep(uint8_t direction) {
  // The digits of the numeric keypad; rows count downwards.
  switch (direction) {
    case 1: return {-1, +1};
    case 2: return {0, +1};
    case 3: return {+1, +1};
    case 4: return {-1, 0};
    case 6: return {+1, 0};
    case 7: return {-1, -1};
    case 8: return {0, -1};
    case 9: return {+1, -1};
    default: return {0, 0};
  }
}

}  // namespace skarrow
