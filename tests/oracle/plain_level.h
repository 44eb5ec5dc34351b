#pragma once

#include <iosfwd>

#include "tables.h"

// The level build in its plainest form, kept as the oracle of the fast one:
// scan PatternB for the frontier, unrank each frontier pattern afresh for
// every move, rank the child, write it into PatternC unless PatternA has it,
// then merge PatternC into PatternA and PatternB. Reads and writes the three
// tables only, never the bitmaps. Same output as Level.
void PlainLevel(int n, Tables& tables, std::ostream& out);
