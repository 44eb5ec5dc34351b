#include "dialogue/dialogue.h"

#include <functional>
#include <istream>
#include <ostream>

#include "dialogue/entry.h"
#include "dialogue/report.h"
#include "text/tokens.h"

namespace solver {

namespace {

void WritePrompt(std::ostream& out, bool list) {
  out << "What do you want? "
      << "(1)search one pattern ";
  if (list)
    out << std::flush;
  else
    out << "; (2)create all pattern list" << std::endl;
}

// Builds level after level, each with its line of dots, until a pending
// search for End is answered or level 15 is done.
void Build(Study& study, int& n, bool& list, bool Goal, const Pattern& End, std::ostream& out) {
  const std::function<void()> dot = [&out] { out << '.' << std::flush; };
  while (n <= kLevels) {
    const auto count = static_cast<int>(study.BuildLevel(dot));  // a classic level
    WriteLevelDone(out, n, count);
    n++;
    if (n == kLevels + 1) list = true;
    if (Goal && ReportIfNew(study, End, n - 1, out)) return;
  }
}

}  // namespace

void Dialogue(Study& study, std::istream& in, std::ostream& out, std::ostream& err) {
  int n = study.next_level();
  bool list = n > kLevels;
  bool Goal = false;
  Pattern End = kSolved;
  int choise = 0;
  // Once the output is lost, the dialogue ends.
  while (out) {
    WritePrompt(out, list);
    NumberItem item;
    const Read r = ReadNumber(*in.rdbuf(), choise, item);
    if (r == Read::End) break;
    if (r == Read::NotNumber) {
      Reject(item, in, err);
      continue;
    }
    if (choise == 1) {
      const Entry e = EnterPattern(in, out, err, End);
      if (e == Entry::End) {
        out << std::endl;
        return;
      }
      if (e == Entry::Rejected) continue;
      if (list)
        Lookup(study, End, out);
      else
        Goal = true;
    }
    if (choise == 2) Goal = false;
    if (!list) Build(study, n, list, Goal, End, out);
  }
  // The short prompt leaves its line open.
  if (list) out << std::endl;
}

}  // namespace solver
