#pragma once

#include <iosfwd>

#include "levels/tables.h"

// The menu loop over seeded tables whose next level to build is n (16 once
// all are built). Runs until the input ends.
void Dialogue(Tables& tables, int n, std::istream& in, std::ostream& out, std::ostream& err);
