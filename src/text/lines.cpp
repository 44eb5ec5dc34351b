#include "text/lines.h"

namespace solver {

int PatternText(const int* P, char* text) {
  char* p = text;
  for (int i = 0; i < kPositions; i++) {
    if (i > 0) *p++ = ' ';
    if (P[i] >= 10) *p++ = static_cast<char>('0' + P[i] / 10);
    *p++ = static_cast<char>('0' + P[i] % 10);
  }
  return static_cast<int>(p - text);
}

int MovesText(int distance, const char* moves, char* text) {
  char* p = text;
  *p++ = '\t';
  if (distance >= 10) *p++ = static_cast<char>('0' + distance / 10);
  *p++ = static_cast<char>('0' + distance % 10);
  *p++ = '\t';
  for (int i = 0; i < distance; i++) *p++ = moves[i];
  *p++ = '\n';
  return static_cast<int>(p - text);
}

}  // namespace solver
