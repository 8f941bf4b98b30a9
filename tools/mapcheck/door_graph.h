#pragma once

#include <string>

#include "map_check.h"

namespace skarrow {

// The catacombs of `folder` as a Graphviz graph (DOT): a node for every room
// that has a file (room 1, where games begin, drawn bold; a room the walk
// from room 1 never enters, as `result` says, marked as such), one for the
// way out of the catacombs and one for each room a door names that has no
// file; an edge for every door that has a cell in its room's layout, labelled
// with its number and when it is open (at the start, from a number of points
// earned in the room, with flags set or clear), and under it, for each flag
// it waits for, what sets or clears that flag (a trigger, an event, a monster
// 'pede's death, a room's @START line). Doors open at the start are solid
// lines, doors that open later dashed, doors that never open dotted. Every
// word that comes from the folder (a flag name) is quoted for DOT: nothing
// in the files can change what the graph says. With `text`, the same as a
// listing: each room, and under it each of its doors, where it leads, when
// it is open and what sets the flags it waits for.
std::string CatacombGraph(const std::string& folder, const CheckResult& result, bool text = false);

// Runs Graphviz's `dot` (found on the PATH) on `graph` and puts its picture
// in `path`: `format` "svg" or "png". The file appears whole or not at all.
// False, with the reason, when dot is missing or fails, or the file cannot be
// written.
bool RenderGraph(const std::string& graph, const std::string& format, const std::string& path, std::string& error);

}  // namespace skarrow
