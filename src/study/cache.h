#pragma once

#include <string>
#include <vector>

#include "pattern/result.h"
#include "study/table_file.h"

// The files this program keeps in its cache folder: the shapes' tables and
// the search's databases, and what a build that was killed while writing
// left of them. Only a regular file whose name is one the program gives
// and that begins with the table file's magic is counted as its own; any
// other file there is left alone.

namespace solver {

struct KeptFile {
  std::string path;
  TableFileKind kind;
};

// The cache folder, $XDG_CACHE_HOME/solver, else ~/.cache/solver; "" when
// neither variable says where, or no file is ever kept.
std::string CacheFolder();

// The program's files in the cache folder, by name; none when the folder is
// missing, or why it cannot be read.
Result<std::vector<KeptFile>> KeptFiles();

// Removes a kept file, unless another file has taken its path since it was
// listed; why not, if it is not removed.
Outcome RemoveKept(const KeptFile& file);

}  // namespace solver
