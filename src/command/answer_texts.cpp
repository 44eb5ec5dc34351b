/*
 * Formats answers as text lines in memory, split in runs over threads, and then writes the runs in
 * thread order, so the output keeps the order of the answers. The buffers in AnswerTexts only grow
 * in number, so the count that MakeAnswerTexts returns tells the writer which of them belong to
 * the current block; later ones may hold lines of an earlier block.
 */
#include "command/answer_texts.h"

#include <cstddef>
#include <cstdint>

#include "text/lines.h"
#include "threads/threads.h"

namespace solver {

int MakeAnswerTexts(const Pattern* P, const Answer* answers, int count, int pieces, AnswerTexts& texts) {
  // A run of at least this many lines a thread: fewer take longer to hand
  // out than to write.
  constexpr std::int64_t kRunLines = 1024;
  const int threads = ThreadsFor(count, kRunLines);
  if (texts.text.size() < static_cast<std::size_t>(threads)) texts.text.resize(static_cast<std::size_t>(threads));
  OnRuns(count, threads, [&](int t, std::int64_t low, std::int64_t high) {
    MakeAnswerText(P, answers, nullptr, low, high, pieces, texts.text[static_cast<std::size_t>(t)]);
  });
  return threads;
}

void MakeAnswerText(const Pattern* P, const Answer* answers, const char* skip, std::int64_t low, std::int64_t high,
                    int pieces, std::vector<char>& text) {
  // Room for the longest case first, cut to what was written at the end. A skipped line does not
  // move `at`, so it leaves no gap.
  text.resize(static_cast<std::size_t>(high - low) * kLineChars);
  char* at = text.data();
  for (std::int64_t i = low; i < high; i++) {
    if (skip && skip[i] != 0) continue;
    at += PatternText(P[i].data(), at, pieces);
    at += MovesText(answers[i].distance, answers[i].moves, at);
  }
  text.resize(static_cast<std::size_t>(at - text.data()));
}

void WriteAnswerTexts(const AnswerTexts& texts, int made, std::ostream& out) {
  for (int t = 0; t < made; t++) {
    const std::vector<char>& lines = texts.text[static_cast<std::size_t>(t)];
    if (!lines.empty()) out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
  }
}

void WriteAnswerTexts(const Pattern* P, const Answer* answers, int count, int pieces, AnswerTexts& texts,
                      std::ostream& out) {
  WriteAnswerTexts(texts, MakeAnswerTexts(P, answers, count, pieces, texts), out);
}

}  // namespace solver
