/*
 * Formats patterns, distances and other numbers as decimal text in a buffer the caller provides,
 * adding no terminating NUL: the returned length says where the next part of a line goes.
 */
#include "text/lines.h"

namespace solver {

int PatternText(const int* P, char* text, int pieces) {
  char* p = text;
  for (int i = 0; i < pieces; i++) {
    if (i > 0) *p++ = ' ';
    if (P[i] >= 10) *p++ = static_cast<char>('0' + P[i] / 10);
    *p++ = static_cast<char>('0' + P[i] % 10);
  }
  return static_cast<int>(p - text);
}

int MovesText(int distance, const char* moves, char* text) {
  char* p = text;
  *p++ = '\t';
  p += NumberText(static_cast<std::uint64_t>(distance), p);
  *p++ = '\t';
  for (int i = 0; i < distance; i++) *p++ = moves[i];
  *p++ = '\n';
  return static_cast<int>(p - text);
}

int NumberText(std::uint64_t n, char* text) {
  // Twenty digits hold the largest 64-bit value. They come out lowest first, so 305 is stored as
  // 5, 0, 3 and copied back reversed.
  char digits[20];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  for (int i = 0; i < count; i++) text[i] = digits[count - 1 - i];
  return count;
}

std::string PatternString(const Pattern& P, int pieces) {
  char text[kLineChars];
  return std::string(text, static_cast<std::size_t>(PatternText(P.data(), text, pieces)));
}

}  // namespace solver
