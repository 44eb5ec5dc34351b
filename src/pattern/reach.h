#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pattern/pattern.h"

// Which patterns a shape's moves reach, told exactly and without a table:
// the moves generate a group of permutations of positions 1 to N - 1, and a
// pattern is reached exactly when the permutation that takes each piece to
// its solved position is in that group. For most shapes the group is what
// the index says (every piece keeps its parity class for an odd window, only
// even permutations where every move is even), but not for every one: 10
// pieces by sevens reach a sixth of their index, and a shape of one or two
// moves a handful of patterns. So the group is found, once a shape, by the
// Schreier-Sims algorithm (a base and strong generating set: for each point
// in turn, its orbit under the permutations that fix the points before it,
// with one permutation taking it to each place of the orbit), and a
// pattern is sifted through it.

namespace solver {

// Permutations of up to 32 points, p[x] the image of x.
constexpr int kMostPoints = 32;
using Permutation = std::array<std::uint8_t, kMostPoints>;

class MoveGroup {
 public:
  explicit MoveGroup(Shape shape);

  // Whether the moves reach P, a pattern of the shape with 1 first.
  bool Reaches(const int* P) const;
  // How many patterns the moves reach, as a floating-point number (the
  // group of 32 pieces has up to 31! elements).
  double Order() const;
  // The orbit of each level, whose sizes multiply to the order exactly.
  const std::vector<std::vector<int>>& orbits() const { return orbit_; }
  // The reachable pattern that choices pick, every one as likely where
  // choose(n) is uniform over 0 to n - 1: an element of the group is one
  // permutation of each level's, in turn, and each such product is another.
  template <class Choose>
  void Draw(const Choose& choose, int* P) const {
    Permutation g = transversal_[0][static_cast<std::size_t>(choose(transversal_[0].size()))];
    for (std::size_t k = 1; k < transversal_.size(); k++)
      g = After(g, transversal_[k][static_cast<std::size_t>(choose(transversal_[k].size()))]);
    P[0] = 1;
    for (int x = 0; x < points_; x++) P[x + 1] = g[static_cast<std::size_t>(x)] + 2;
  }

 private:
  static Permutation After(const Permutation& a, const Permutation& b) {
    Permutation p{};
    for (std::size_t i = 0; i < kMostPoints; i++) p[i] = a[b[i]];
    return p;
  }
  // Whether p is in the group of the levels from `level` on; else p is left
  // as sifted to the first level whose orbit lacks its image, `level`.
  bool Sift(Permutation& p, int& level) const;
  void Extend(int level, const Permutation& p);
  void Update(int level, const Permutation& t);
  // Does the updates pending until none is left.
  void Close();

  int points_;
  // For each level k, base point k: the permutations (each fixing points 0
  // to k - 1) that take k to each point of its orbit, where they are known;
  // the orbit in the order found; and the generators that fix 0 to k - 1.
  std::vector<std::array<int, kMostPoints>> to_;  // index into transversal_, -1 if none
  std::vector<std::vector<Permutation>> transversal_;
  std::vector<std::vector<int>> orbit_;
  std::vector<std::vector<Permutation>> generators_;
  // The updates still to do, by level: a stack rather than a recursion, as
  // an orbit of 31 places under as many generators goes deep.
  struct Pending {
    int level;
    Permutation t;
  };
  std::vector<Pending> pending_;
};

// The group of a shape, made on first use and kept; safe from any thread.
const MoveGroup& MoveGroupOf(Shape shape);

}  // namespace solver
