#include "text/words.h"

#include "study/study.h"

namespace solver {

std::string Describe(const PatternFault& f) {
  const std::string at = "A[" + std::to_string(f.at) + "]";
  switch (f.fault) {
    case Fault::None:
      return "";
    case Fault::Outside:
      return "not a pattern: " + at + "=" + std::to_string(f.value) + " is outside 1 to 12";
    case Fault::Twice:
      return "not a pattern: " + std::to_string(f.value) + " is at both A[" + std::to_string(f.earlier) + "] and " + at;
    case Fault::NotFirst:
      return "not a pattern that moves can reach: A[0] must be 1, not " + std::to_string(f.value);
  }
  return "";
}

std::string NoMemoryWords() {
  return "cannot obtain the " + std::to_string(kStudyBytes / 1000000) + " MB of search tables";
}

}  // namespace solver
