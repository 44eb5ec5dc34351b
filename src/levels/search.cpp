#include "levels/search.h"

#include <algorithm>
#include <iterator>

#include "levels/internal/scheduler.h"
#include "levels/level.h"
#include "pattern/pattern.h"

namespace solver {

namespace {

// The ranks of the children of level[begin..end), sorted, each once.
std::vector<std::int64_t> ChildrenOf(Shape shape, const std::int64_t* begin, const std::int64_t* end) {
  std::vector<std::int64_t> children;
  children.reserve(static_cast<std::size_t>(end - begin) * static_cast<std::size_t>(shape.moves()));
  Pattern P{};
  for (const std::int64_t* r = begin; r != end; r++) {
    Unrank(shape, *r, P.data());
    for (int m = 1; m <= shape.moves(); m++) {
      Reverse(shape, P.data(), m);
      children.push_back(Rank(shape, P.data()));
      Reverse(shape, P.data(), m);
    }
  }
  std::sort(children.begin(), children.end());
  children.erase(std::unique(children.begin(), children.end()), children.end());
  return children;
}

// The same for a whole level, its parts on threads of their own and then
// merged.
std::vector<std::int64_t> ChildrenOf(Shape shape, const std::vector<std::int64_t>& level) {
  constexpr std::size_t kOneThread = 4096;
  const int threads = level.size() < kOneThread ? 1 : LevelThreads();
  std::vector<std::vector<std::int64_t>> part(static_cast<std::size_t>(threads));
  const std::int64_t* ranks = level.data();
  const auto size = static_cast<std::int64_t>(level.size());
  OnThreads(threads, [&](int k) {
    part[static_cast<std::size_t>(k)] =
        ChildrenOf(shape, ranks + (size * k / threads), ranks + (size * (k + 1) / threads));
  });
  if (threads == 1) return std::move(part[0]);
  std::vector<std::int64_t> children;
  std::vector<std::size_t> ends;
  for (const std::vector<std::int64_t>& of_part : part) {
    children.insert(children.end(), of_part.begin(), of_part.end());
    ends.push_back(children.size());
  }
  part.clear();
  // Merges neighbouring runs until one is left.
  for (std::size_t step = 1; step < ends.size(); step *= 2)
    for (std::size_t i = 0; i + step < ends.size(); i += 2 * step) {
      const auto begin = children.begin() + static_cast<std::ptrdiff_t>(i == 0 ? 0 : ends[i - 1]);
      const auto middle = children.begin() + static_cast<std::ptrdiff_t>(ends[i + step - 1]);
      const auto end = children.begin() + static_cast<std::ptrdiff_t>(ends[std::min(i + 2 * step, ends.size()) - 1]);
      std::inplace_merge(begin, middle, end);
    }
  children.erase(std::unique(children.begin(), children.end()), children.end());
  return children;
}

// What of `from` is in neither of two sorted lists.
std::vector<std::int64_t> Without(const std::vector<std::int64_t>& from, const std::vector<std::int64_t>& one,
                                  const std::vector<std::int64_t>& other) {
  std::vector<std::int64_t> left;
  std::set_difference(from.begin(), from.end(), one.begin(), one.end(), std::back_inserter(left));
  std::vector<std::int64_t> rest;
  std::set_difference(left.begin(), left.end(), other.begin(), other.end(), std::back_inserter(rest));
  return rest;
}

}  // namespace

FoundPatterns SearchPatterns(Shape shape, const std::function<void(int level)>& on_level) {
  FoundPatterns found;
  // Every move is its own inverse, so a child of level n is at level n - 1,
  // n or n + 1: three levels tell which children are new. Each rank found is
  // kept with its level in one word, rank first, for the sort at the end:
  // 19! times 128 is below 2^64.
  std::vector<std::uint64_t> keyed;
  std::vector<std::int64_t> before;
  std::vector<std::int64_t> level{0};
  found.level_size[0] = 1;
  keyed.push_back(0);
  if (on_level) on_level(0);
  for (int n = 1; n <= kMostLevels; n++) {
    std::vector<std::int64_t> next = Without(ChildrenOf(shape, level), level, before);
    if (next.empty()) break;
    std::transform(next.begin(), next.end(), std::back_inserter(keyed),
                   [n](std::int64_t r) { return (static_cast<std::uint64_t>(r) << 7) | static_cast<unsigned>(n); });
    found.level_size[n] = static_cast<std::int64_t>(next.size());
    found.levels = n;
    before = std::move(level);
    level = std::move(next);
    if (on_level) on_level(n);
  }
  std::sort(keyed.begin(), keyed.end());
  found.ranks.resize(keyed.size());
  found.distances.resize(keyed.size());
  for (std::size_t i = 0; i < keyed.size(); i++) {
    found.ranks[i] = static_cast<std::int64_t>(keyed[i] >> 7);
    found.distances[i] = static_cast<std::uint8_t>(keyed[i] & 127);
  }
  return found;
}

}  // namespace solver
