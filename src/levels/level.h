#pragma once

#include <iosfwd>

#include "levels/tables.h"

constexpr int kLevels = 15;  // every pattern is reached within 15 moves

// Builds level n, the patterns first reached with n moves, from the frontier:
// writes 40 progress dots, one per 1000000 ranks, then the line
// "n is done ! count leafs". Afterwards PatternA holds the new codes too and
// the frontier is exactly the new level. Called for n = 1, 2, ... in order,
// each once.
//
// Where a pattern is reached by several (parent, move) pairs, it keeps the
// code from the highest parent rank, and for that parent the highest move.
void Level(int n, Tables& tables, std::ostream& out);

// How a level is found: by pushing each frontier pattern to its children,
// by pulling each unreached pattern from its frontier neighbours, or by
// whichever costs less for the frontier at hand (what Level does).
enum class Expand { Auto, Push, Pull };

// Level with the way and the number of threads given; the tables and the
// output are the same for every choice.
void Level(int n, Tables& tables, std::ostream& out, int threads, Expand how);

// The threads Level uses: the machine's cores.
int LevelThreads();

// Whether pulling the next level costs less than pushing it, for a frontier
// and a number of unreached patterns of these sizes.
bool PullPays(int frontier, int unreached);
