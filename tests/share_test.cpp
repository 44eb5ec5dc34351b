#include "study/share_build.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "levels/plan.h"
#include "levels/share.h"
#include "study/study.h"
#include "study/table_file.h"

// The build over shares against the build of one process: each share a
// thread here, trading through memory, and the table file they make
// together the one a study writes, byte for byte.

namespace solver {
namespace {

// The parts of one build, each on its own thread, trading through a board
// that every part writes its side of between two waits.
class Board {
 public:
  explicit Board(int parts)
      : parts_(parts),
        wait_(parts),
        ranks_(static_cast<std::size_t>(parts * parts)),
        numbers_(static_cast<std::size_t>(parts)),
        values_(static_cast<std::size_t>(parts)) {}

  class Part : public Exchange {
   public:
    Part(Board& board, int part) : board_(board), part_(part) {}
    int parts() const override { return board_.parts_; }
    int part() const override { return part_; }
    void Trade(std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) override {
      for (int p = 0; p < parts(); p++) board_.Ranks(part_, p).swap(out[static_cast<std::size_t>(p)]);
      board_.wait_.arrive_and_wait();
      for (int p = 0; p < parts(); p++) in[static_cast<std::size_t>(p)] = board_.Ranks(p, part_);
      board_.wait_.arrive_and_wait();
      for (auto& sent : out) sent.clear();
    }
    // As MPI's trades may: a round's trade beside the next round's scan.
    bool TradesAside() const override { return true; }
    std::int64_t Sum(std::int64_t mine) override { return Gather(mine, false); }
    std::int64_t Most(std::int64_t mine) override { return Gather(mine, true); }
    void SumEach(std::vector<std::uint32_t>& values) override {
      board_.values_[static_cast<std::size_t>(part_)] = values;
      board_.wait_.arrive_and_wait();
      for (int p = 0; p < parts(); p++)
        if (p != part_)
          for (std::size_t i = 0; i < values.size(); i++) values[i] += board_.values_[static_cast<std::size_t>(p)][i];
      board_.wait_.arrive_and_wait();
    }

   private:
    std::int64_t Gather(std::int64_t mine, bool most) {
      board_.numbers_[static_cast<std::size_t>(part_)] = mine;
      board_.wait_.arrive_and_wait();
      std::int64_t all = most ? board_.numbers_[0] : 0;
      for (std::int64_t n : board_.numbers_) all = most ? std::max(all, n) : all + n;
      board_.wait_.arrive_and_wait();
      return all;
    }
    Board& board_;
    int part_;
  };

 private:
  std::vector<std::int64_t>& Ranks(int from, int to) { return ranks_[static_cast<std::size_t>((from * parts_) + to)]; }
  int parts_;
  std::barrier<> wait_;
  std::vector<std::vector<std::int64_t>> ranks_;
  std::vector<std::int64_t> numbers_;
  std::vector<std::vector<std::uint32_t>> values_;
};

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Builds the shape in `parts` shares, two threads each, trading in rounds
// of round_ranks, and writes their table file at path, share by share, as
// the cluster's first process does.
void BuildInShares(Shape shape, int bits, bool on_cells, int parts, const std::string& path,
                   std::int64_t round_ranks = kRoundRanks) {
  Board board(parts);
  std::vector<ShareBuild> builds(static_cast<std::size_t>(parts));
  std::vector<std::thread> threads;
  for (int p = 0; p < parts; p++)
    threads.emplace_back([&, p] {
      Board::Part part(board, p);
      ShareBuild& build = builds[static_cast<std::size_t>(p)];
      build.shape = shape;
      build.plan = Plan(shape, 0, {bits, on_cells}, Shares{parts, 1});
      build.round_ranks = round_ranks;
      EXPECT_TRUE(BuildShare(build, part, 2, {}));
    });
  for (std::thread& thread : threads) thread.join();
  const ShareBuild& first = builds[0];
  TableWriter writer;
  ASSERT_TRUE(writer.Begin(path, shape, TableCellsOf(first.plan), first.count, first.level_size, first.levels));
  for (const ShareBuild& build : builds)
    ASSERT_TRUE(writer.Append(build.cells + build.FirstByte(), build.EndByte() - build.FirstByte()));
  ASSERT_TRUE(writer.Finish());
}

TEST(Share, EveryRankIsInThePartWhoseShareHoldsIt) {
  // Shapes of runs that are whole words and runs that are not, a half
  // index and parity classes; more parts than units too.
  for (const Shape shape : {Shape{8, 4}, Shape{9, 3}, Shape{10, 2}, Shape{11, 6}, Shape{7, 5}})
    for (int parts = 1; parts <= 9; parts++) {
      const Partition partition(shape, parts);
      std::int64_t next = 0;
      for (int p = 0; p < parts; p++) {
        const Share share = ShareOf(shape, p, parts);
        ASSERT_EQ(share.low, next) << ShapeText(shape) << ", part " << p << " of " << parts;
        ASSERT_TRUE(share.low % 64 == 0 && (share.high % 64 == 0 || share.high == RanksOf(shape)));
        for (std::int64_t r : {share.low, share.high - 1, (share.low + share.high) / 2})
          if (Holds(share, r)) {
            ASSERT_EQ(partition.PartOf(r), p) << ShapeText(shape) << ", rank " << r;
          }
        next = share.high;
      }
      ASSERT_EQ(next, RanksOf(shape));
    }
}

TEST(Share, SharesMakeTheTableFileOfOneProcess) {
  // Pushes and pulls, byte cells, the classic shape's nibbles, and two-bit
  // cells on the bitmaps and on the cells alone, whose levels' block counts
  // are summed over the shares; eleven by eights' move 1 has no deltas, so
  // its pushes share their claims among threads. Nine by threes is one
  // unit of shares: the first part holds the whole index, beside others
  // that hold nothing.
  const struct {
    Shape shape;
    int bits;
    bool on_cells;
  } cases[] = {
      {{10, 4}, 8, false}, {{11, 3}, 8, false}, {{9, 2}, 8, false}, {{12, 6}, 4, false},
      {{10, 4}, 2, false}, {{11, 5}, 2, true},  {{10, 6}, 2, true}, {{11, 8}, 8, false},
      {{11, 8}, 2, true},  {{9, 3}, 8, false},  {{5, 2}, 8, false},
  };
  for (const auto& c : cases) {
    const std::string one = testing::TempDir() + "share-one";
    std::remove(one.c_str());
    Study study;
    study.BuildOnCellsAlone(c.on_cells);
    TableReport report;
    ASSERT_TRUE(study.StartCompactAt(c.shape, one, report, {}, c.bits));
    ASSERT_TRUE(report.saved);
    // Rounds of 4096 ranks: every level of more is traded in many rounds,
    // as the largest shapes' are.
    const struct {
      int parts;
      std::int64_t round_ranks;
    } splits[] = {{1, kRoundRanks}, {2, kRoundRanks}, {3, kRoundRanks}, {5, kRoundRanks}, {2, 4096}, {3, 4096}};
    for (const auto& split : splits) {
      const std::string many = testing::TempDir() + "share-many";
      std::remove(many.c_str());
      BuildInShares(c.shape, c.bits, c.on_cells, split.parts, many, split.round_ranks);
      EXPECT_TRUE(Contents(one) == Contents(many))
          << ShapeText(c.shape) << ", " << c.bits << "-bit cells" << (c.on_cells ? " alone" : "") << ", " << split.parts
          << " shares, rounds of " << split.round_ranks << " ranks";
      std::remove(many.c_str());
    }
    std::remove(one.c_str());
  }
}

}  // namespace
}  // namespace solver
