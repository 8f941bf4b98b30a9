#pragma once

namespace skarrow {

// A plain room with walls all round, the 'pede starting in its top left
// corner heading east, and space enough to steer downwards.
inline constexpr char kPlainRoom[] =
    "@START DIR=E\r\n"
    "##############################\r\n"
    "#S                           #\r\n"
    "#                            #\r\n"
    "#                            #\r\n"
    "#                            #\r\n"
    "#                            #\r\n"
    "#                            #\r\n"
    "#                            #\r\n"
    "##############################\r\n";

}  // namespace skarrow
