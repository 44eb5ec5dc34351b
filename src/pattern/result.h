#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

// How an operation that can fail gives its result: the value it made, or the
// fault that kept it from one, never both. A fault carries its words, as a
// face says them after its own ("line 3: ", "pattern: "), and a code for the
// callers that act on which fault it was: nothing branches on the words. No
// result can be left unread, and reading the side a result does not hold is
// a broken promise of the caller's, caught by an assert.
//
// The one failure that is not a Result is memory: std::bad_alloc is thrown
// from wherever an allocation fails up to the face, which words it. The
// pattern checks have their own kind: their PatternFault names the fault and
// its position (pattern/check.h), for each face to word.

namespace solver {

// Which fault a Failure is, where some caller acts on it.
enum class FaultCode {
  kFailed,          // any other: the words say it
  kTakenMeanwhile,  // a file came to the path after it was checked, and was left as it is
};

struct Failure {
  std::string why;
  FaultCode code = FaultCode::kFailed;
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
  const T& operator*() const { return *Value(); }
  T& operator*() { return *const_cast<T*>(Value()); }  // NOLINT(cppcoreguidelines-pro-type-const-cast)
  const T* operator->() const { return Value(); }
  // The fault, when not ok(): its words and its code.
  const std::string& why() const { return Fault()->why; }
  FaultCode code() const { return Fault()->code; }
  Failure failure() const { return *Fault(); }

 private:
  const T* Value() const {
    assert(ok());
    return std::get_if<0>(&held_);
  }
  const Failure* Fault() const {
    assert(!ok());
    return std::get_if<1>(&held_);
  }

  std::variant<T, Failure> held_;
};

// What an operation that makes no value gives when it is done.
struct Done {};
using Outcome = Result<Done>;

}  // namespace solver
