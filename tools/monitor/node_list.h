#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "node_folder.h"

namespace skarrow {

// What a node says it is doing, in words: "title screen", "room 3, score
// 120, length 7", "chat with the sysop", ...
std::string Doing(const NodeAnswer& status);
// A text from a node (the caller's name, above all) as the sysop's terminal
// can show it without acting on it: CP437 bytes as their glyphs on a UTF-8
// terminal (as the local console shows them), controls as '?', cut to
// `width` characters.
std::string Shown(std::string_view bytes, bool utf8, std::size_t width);
// Why a node is not watched, when it answers a watch with anything but
// KEYS or VIEW: `name` says which node it is.
std::string WatchRefusal(const std::string& name, const NodeAnswer& answer, bool utf8);
// The node list: a heading and one line per node.
std::string FormatNodeList(const std::vector<NodeEntry>& nodes, bool utf8);

}  // namespace skarrow
