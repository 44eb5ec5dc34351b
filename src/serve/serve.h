#pragma once

#include "command/table.h"

namespace solver {

// `solver serve`: the page and its JSON API over HTTP, for the table of
// commands.
CommandSpec ServeCommand();

}  // namespace solver
