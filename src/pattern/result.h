#pragma once

#include <string>
#include <utility>
#include <variant>

// How an operation that can fail gives its result: the value it made, or the
// fault that kept it from one, never both. A fault is named by its words, as
// a face says them after its own ("line 3: ", "pattern: "). Nothing in the
// program throws or ends the process for a fault, and no result can be left
// unread. The pattern checks are the one other kind: their PatternFault names
// the fault and its position (pattern/check.h), for each face to word.

namespace solver {

struct Failure {
  std::string why;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  // Made from either without a word, as a function returns it.
  // cppcheck-suppress noExplicitConstructor
  Result(T value) : held_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  // cppcheck-suppress noExplicitConstructor
  Result(Failure fault) : held_(std::in_place_index<1>, std::move(fault)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return held_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // The value, when ok().
  const T& operator*() const { return *std::get_if<0>(&held_); }
  T& operator*() { return *std::get_if<0>(&held_); }
  const T* operator->() const { return std::get_if<0>(&held_); }
  // The fault's words, when not ok().
  const std::string& why() const { return std::get_if<1>(&held_)->why; }
  Failure failure() const { return *std::get_if<1>(&held_); }

 private:
  std::variant<T, Failure> held_;
};

// What an operation that makes no value gives when it is done.
struct Done {};
using Outcome = Result<Done>;

}  // namespace solver
