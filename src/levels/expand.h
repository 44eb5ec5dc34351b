#pragma once

#include <iosfwd>

#include "levels/tables.h"
#include "pattern/child.h"

// The two ways of finding the next level, each writing the level's 40 dots.
// Both put the new codes into PatternA, set their ranks in reached, make next
// exactly the new level (every word of it written) and return its size; the
// frontier stays as it was.

// Each frontier pattern writes its unreached children.
int Push(Tables& tables, const ChildSteps& steps, int threads, std::ostream& out);

// Each unreached pattern takes its code from a frontier neighbour.
int Pull(Tables& tables, const ChildSteps& steps, int threads, std::ostream& out);
