#pragma once

#include <cstddef>

// The page's files, compiled into the program from src/serve/page at build
// time (see page/CMakeLists.txt): nothing is read from disk.

namespace solver {

struct PageFile {
  const char* path;  // "/", "/page.js", ...
  const char* type;  // its Content-Type
  const unsigned char* data;
  std::size_t size;
};

extern const PageFile kPageFiles[];
extern const int kPageFileCount;

}  // namespace solver
