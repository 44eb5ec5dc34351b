#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

#include "study/study.h"

namespace solver {

// The texts that answer lines are made in, a thread's run each: kept from
// one block of answers to the next.
struct AnswerTexts {
  std::vector<std::vector<char>> text;
};

// Makes the answer lines of P[0..count) in texts: each pattern, its distance
// and its moves, as one line at a time writes them, byte for byte. The lines
// are made on every core, each thread a run of them into a text of its own;
// returns the texts made, which WriteAnswerTexts writes in order. Every
// answer must be one: no fault among them.
int MakeAnswerTexts(const Pattern* P, const Answer* answers, int count, int pieces, AnswerTexts& texts);
// The answer lines of P[low..high) into text, on the calling thread, but for
// the places where skip (where given) is not 0.
void MakeAnswerText(const Pattern* P, const Answer* answers, const char* skip, std::int64_t low, std::int64_t high,
                    int pieces, std::vector<char>& text);
// Writes the first `made` texts to out, in order.
void WriteAnswerTexts(const AnswerTexts& texts, int made, std::ostream& out);
// Both.
void WriteAnswerTexts(const Pattern* P, const Answer* answers, int count, int pieces, AnswerTexts& texts,
                      std::ostream& out);

}  // namespace solver
