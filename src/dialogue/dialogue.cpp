#include "dialogue.h"

#include <ostream>
#include <string>

#include "input.h"
#include "level.h"
#include "search.h"

void Dialogue(Tables& tables, int n, std::istream& in, std::ostream& out, std::ostream& err) {
  bool list = n > kLevels;
  bool Goal = false;
  int End[kPositions] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  int choise = 0;
  for (;;) {
    out << "What do you want? " << "(1)search one pattern ";
    if (list)
      out << std::flush;
    else
      out << "; (2)create all pattern list" << std::endl;

    std::string shown;
    Read r = ReadNumber(in, choise, shown);
    if (r == Read::End) {
      if (list) out << std::endl;
      return;
    }
    if (r == Read::NotNumber) {
      err << "solver: expected a number, got " << Quoted(shown) << std::endl;
      SkipLine(in);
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
    if (list) continue;

    while (n <= kLevels) {
      Level(n, tables, out);
      n++;
      if (n == kLevels + 1) list = true;
      if (Goal && ReportIfNew(tables, End, n - 1, out)) break;
    }
  }
}
