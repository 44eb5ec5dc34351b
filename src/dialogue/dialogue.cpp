#include "dialogue/dialogue.h"

#include <ostream>

#include "dialogue/entry.h"
#include "dialogue/input.h"
#include "dialogue/report.h"
#include "levels/level.h"

namespace {

void WritePrompt(std::ostream& out, bool list) {
  out << "What do you want? "
      << "(1)search one pattern ";
  if (list)
    out << std::flush;
  else
    out << "; (2)create all pattern list" << std::endl;
}

// Builds level after level until a pending search for End is answered or
// level 15 is done.
void Build(Tables& tables, int& n, bool& list, bool Goal, const int* End, std::ostream& out) {
  while (n <= kLevels) {
    Level(n, tables, out);
    n++;
    if (n == kLevels + 1) list = true;
    if (Goal && ReportIfNew(tables, End, n - 1, out)) return;
  }
}

}  // namespace

void Dialogue(Tables& tables, int n, std::istream& in, std::ostream& out, std::ostream& err) {
  bool list = n > kLevels;
  bool Goal = false;
  int End[kPositions] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int choise = 0;
  for (;;) {
    WritePrompt(out, list);
    NumberItem item;
    Read r = ReadNumber(in, choise, item);
    if (r == Read::End) break;
    if (r == Read::NotNumber) {
      Reject(item, in, err);
      continue;
    }
    if (choise == 1) {
      Entry e = EnterPattern(in, out, err, End);
      if (e == Entry::End) {
        out << std::endl;
        return;
      }
      if (e == Entry::Rejected) continue;
      if (list)
        Lookup(tables, End, out);
      else
        Goal = true;
    }
    if (choise == 2) Goal = false;
    if (!list) Build(tables, n, list, Goal, End, out);
  }
  // The short prompt leaves its line open.
  if (list) out << std::endl;
}
