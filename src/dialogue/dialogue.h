#pragma once

#include <iosfwd>

#include "study/study.h"

namespace solver {

// The menu loop over started tables, from the level they have reached on.
// Runs until the input ends.
void Dialogue(Study& study, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace solver
