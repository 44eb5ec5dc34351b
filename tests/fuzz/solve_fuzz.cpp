#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "command/solve.h"

// Arbitrary bytes as the standard input of `solver solve`, and of `solver
// solve --all` when the first byte is odd, over the compact table the command
// answers from, built once at start-up.

namespace {

struct NullBuffer : std::streambuf {
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override { return n; }
};

solver::Study* study = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  study = new solver::Study();  // held until the fuzzer exits
  solver::TableReport report;
  if (!study->StartCompactAt(solver::kClassic, "", report)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NullBuffer null_buffer;
  std::ostream out(&null_buffer);
  solver::Console console{in, out, out, false, false};
  solver::SolveOptions options;
  options.all = size > 0 && (data[0] & 1) != 0;
  solver::AnswerLines(*study, options, console);
  return 0;
}
