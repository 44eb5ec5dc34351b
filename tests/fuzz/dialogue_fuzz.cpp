#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "dialogue/dialogue.h"
#include "levels/level.h"
#include "support.h"

// Arbitrary bytes as the dialogue's standard input. The tables are built to
// the end once, at start-up, so that no input makes the fuzzer build a level:
// each input costs time in proportion to its length, and runs through the
// same reading, validation and lookup code as a session does.

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

SeededTables* seeded = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  seeded = new SeededTables();  // held until the fuzzer exits
  NullBuffer null_buffer;
  std::ostream null(&null_buffer);
  for (int n = 1; n <= kLevels; n++) Level(n, seeded->tables, null);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NullBuffer null_buffer;
  std::ostream out(&null_buffer);
  std::ostream err(&null_buffer);
  Dialogue(seeded->tables, kLevels + 1, in, out, err);
  return 0;
}
