#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "dialogue/dialogue.h"

// Arbitrary bytes as the dialogue's standard input. The tables are built to
// the end once, at start-up, so that no input makes the fuzzer build a level:
// each input costs time in proportion to its length, and runs through the
// same reading, validation and lookup code as a session does.

namespace {

struct NullBuffer : std::streambuf {
  int overflow(int c) override { return c; }
};

solver::Study* study = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  study = new solver::Study();  // held until the fuzzer exits
  if (!study->StartComplete()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NullBuffer null_buffer;
  std::ostream out(&null_buffer);
  std::ostream err(&null_buffer);
  solver::Dialogue(*study, in, out, err);
  return 0;
}
