#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "command/commands.h"

// Arbitrary bytes as the standard input of `solver solve`, and of `solver
// solve --all` when the first byte is odd, over the complete list built once
// at start-up.

namespace {

struct NullBuffer : std::streambuf {
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char* /*text*/, std::streamsize n) override { return n; }
};

Tables tables{};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  NullBuffer null_buffer;
  std::ostream err(&null_buffer);
  int level_size[kLevels + 1];
  if (!BuildAll(tables, level_size, err)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  NullBuffer null_buffer;
  std::ostream out(&null_buffer);
  const bool all = size > 0 && (data[0] & 1) != 0;
  AnswerLines(tables, all, in, out, out, false);
  return 0;
}
