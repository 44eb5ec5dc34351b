/*
 * Writes progress text to the caller's stream, flushing before each call returns.
 */
#include "levels/progress.h"

#include <ostream>

void WriteDot(std::ostream& out) { out << '.' << std::flush; }

void WriteLevelDone(std::ostream& out, int n, int count) {
  out << std::endl << n << " is done ! " << count << " leafs" << std::endl;
}
