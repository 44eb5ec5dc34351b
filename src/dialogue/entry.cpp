#include "dialogue/entry.h"

#include <ostream>

#include "dialogue/input.h"
#include "pattern/check.h"
#include "pattern/pattern.h"

Entry EnterPattern(std::istream& in, std::ostream& out, std::ostream& err, int* End) {
  int entered[kPositions];
  for (int i = 0; i < kPositions; i++) {
    out << "A[" << i << "]=" << std::flush;
    NumberItem item;
    Read r = ReadNumber(in, entered[i], item);
    if (r == Read::End) return Entry::End;
    if (r == Read::NotNumber) {
      Reject(item, in, err);
      return Entry::Rejected;
    }
  }
  const PatternFault fault = FindFault(entered);
  if (fault.fault != Fault::None) {
    err << "solver: " << Describe(fault) << std::endl;
    return Entry::Rejected;
  }
  for (int i = 0; i < kPositions; i++) End[i] = entered[i];
  return Entry::Pattern;
}
