#include "pattern/reach.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <utility>

namespace solver {

namespace {

Permutation Identity() {
  Permutation p{};
  for (int i = 0; i < kMostPoints; i++) p[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return p;
}

Permutation Inverse(const Permutation& a) {
  Permutation p{};
  for (std::size_t i = 0; i < kMostPoints; i++) p[a[i]] = static_cast<std::uint8_t>(i);
  return p;
}

}  // namespace

MoveGroup::MoveGroup(Shape shape)
    : points_(shape.pieces - 1),
      to_(static_cast<std::size_t>(points_)),
      transversal_(static_cast<std::size_t>(points_)),
      orbit_(static_cast<std::size_t>(points_)),
      generators_(static_cast<std::size_t>(points_)) {
  for (int k = 0; k < points_; k++) {
    auto& to = to_[static_cast<std::size_t>(k)];
    to.fill(-1);
    to[static_cast<std::size_t>(k)] = 0;
    transversal_[static_cast<std::size_t>(k)].push_back(Identity());
    orbit_[static_cast<std::size_t>(k)].push_back(k);
  }
  // Move m reverses positions m to m + W - 1, points m - 1 to m + W - 2.
  for (int m = 1; m <= shape.moves(); m++) {
    Permutation reversal = Identity();
    const int first = m - 1;
    const int last = first + shape.window - 1;
    for (int x = first; x <= last; x++)
      reversal[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(first + last - x);
    int level = 0;
    if (!Sift(reversal, level)) Extend(level, reversal);
    Close();
  }
  pending_.clear();
  pending_.shrink_to_fit();
}

bool MoveGroup::Sift(Permutation& p, int& level) const {
  for (; level < points_; level++) {
    const int at = to_[static_cast<std::size_t>(level)][p[static_cast<std::size_t>(level)]];
    if (at < 0) return false;
    p = After(Inverse(transversal_[static_cast<std::size_t>(level)][static_cast<std::size_t>(at)]), p);
  }
  return true;
}

// p fixes the points before `level` and is not in the group the levels from
// there hold: it generates at every level up to its own (it fixes each of
// their points), and each orbit there must be closed under it.
void MoveGroup::Extend(int level, const Permutation& p) {
  for (int k = 0; k <= level; k++) {
    const auto at = static_cast<std::size_t>(k);
    generators_[at].push_back(p);
    // The orbit's permutations are in the order of its places.
    std::transform(transversal_[at].begin(), transversal_[at].end(), std::back_inserter(pending_),
                   [&](const Permutation& t) {
                     return Pending{k, After(p, t)};
                   });
  }
}

// t fixes the points before `level`: either it takes the base point to a new
// place of the orbit, which every generator then goes on from, or it and the
// orbit's permutation for that place differ by one that fixes the base
// point too (a Schreier generator), which the levels after must hold. Every
// pair of a generator and a place of its level's orbit comes here once the
// later of the two is known, so the levels hold the group once none is
// pending (Schreier's lemma).
void MoveGroup::Update(int level, const Permutation& t) {
  const auto k = static_cast<std::size_t>(level);
  const int x = t[k];
  const int at = to_[k][static_cast<std::size_t>(x)];
  if (at >= 0) {
    Permutation rest = After(Inverse(transversal_[k][static_cast<std::size_t>(at)]), t);
    int next = level + 1;
    if (!Sift(rest, next)) Extend(next, rest);
    return;
  }
  to_[k][static_cast<std::size_t>(x)] = static_cast<int>(transversal_[k].size());
  transversal_[k].push_back(t);
  orbit_[k].push_back(x);
  std::transform(generators_[k].begin(), generators_[k].end(), std::back_inserter(pending_), [&](const Permutation& s) {
    return Pending{level, After(s, t)};
  });
}

void MoveGroup::Close() {
  while (!pending_.empty()) {
    const Pending job = pending_.back();
    pending_.pop_back();
    Update(job.level, job.t);
  }
}

bool MoveGroup::Reaches(const int* P) const {
  // Position p + 1 holds piece P[p + 1], whose solved position is P[p + 1] - 1.
  Permutation p = Identity();
  for (int x = 0; x < points_; x++) p[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(P[x + 1] - 2);
  int level = 0;
  return Sift(p, level);
}

double MoveGroup::Order() const {
  return std::accumulate(orbit_.begin(), orbit_.end(), 1.0, [](double order, const std::vector<int>& orbit) {
    return order * static_cast<double>(orbit.size());
  });
}

const MoveGroup& MoveGroupOf(Shape shape) {
  static std::mutex making;
  static std::map<std::pair<int, int>, std::unique_ptr<MoveGroup>> groups;
  const std::lock_guard<std::mutex> lock(making);
  std::unique_ptr<MoveGroup>& group = groups[{shape.pieces, shape.window}];
  if (!group) group = std::make_unique<MoveGroup>(shape);
  return *group;
}

}  // namespace solver
