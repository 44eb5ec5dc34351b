#include "study/study.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "levels/plan.h"
#include "pattern/apply.h"
#include "study/internal/place.h"
#include "study/memory.h"
#include "study/random.h"
#include "support.h"
#include "text/lines.h"

// The study operations over the complete list: towards a target, the count
// of shortest strings, random patterns.

namespace solver {
namespace {

class Complete : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    study = new Study();
    ASSERT_TRUE(study->StartComplete());
  }
  static void TearDownTestSuite() {
    delete study;
    study = nullptr;
  }
  static Study* study;
};

Study* Complete::study = nullptr;

Target MakeTarget(const Pattern& T) {
  Target target(kClassic);
  EXPECT_EQ(Target::Make(kClassic, T, target).fault, Fault::None);
  return target;
}

// Breadth first from T, independent of the tables: every pattern within
// `depth` moves of T, with its distance.
std::map<Pattern, int> Around(const Pattern& T, int depth) {
  std::map<Pattern, int> distance = {{T, 0}};
  std::vector<Pattern> layer = {T};
  for (int d = 1; d <= depth; d++) {
    std::vector<Pattern> next;
    for (const Pattern& P : layer)
      for (int m = 1; m <= kMoves; m++) {
        Pattern Q = P;
        move(Q.data(), m);
        if (distance.emplace(Q, d).second) next.push_back(Q);
      }
    layer = next;
  }
  return distance;
}

TEST_F(Complete, TowardsATargetAgreesWithAPlainSearchFromIt) {
  const Pattern targets[] = {{1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12}, {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2}};
  for (const Pattern& T : targets) {
    const Target target = MakeTarget(T);
    for (const auto& [P, d] : Around(T, 4)) {
      const Answer answer = study->Solve(P, target);
      ASSERT_EQ(answer.distance, d) << PatternString(P);
      Pattern reached = P;
      EXPECT_EQ(ApplyMoves(kClassic, reached, answer.moves, answer.distance), answer.distance);
      EXPECT_EQ(reached, T) << PatternString(P);
    }
  }
}

// Far from the target too: the moves lead there, and their number is the
// distance of the relabelled pattern, which no shorter string beats.
TEST_F(Complete, TowardsATargetIsTheRelabelledPatternsAnswer) {
  std::mt19937 random(3);
  for (int i = 0; i < 200; i++) {
    Pattern P = kSolved;
    Pattern T = kSolved;
    std::shuffle(P.begin() + 1, P.begin() + kPositions, random);
    std::shuffle(T.begin() + 1, T.begin() + kPositions, random);
    const Target target = MakeTarget(T);
    const Answer answer = study->Solve(P, target);
    EXPECT_EQ(answer.distance, study->Solve(target.Relabel(P)).distance);
    Pattern reached = P;
    ASSERT_EQ(ApplyMoves(kClassic, reached, answer.moves, answer.distance), answer.distance);
    EXPECT_EQ(reached, T);
    // The way back is as long.
    EXPECT_EQ(study->Solve(T, MakeTarget(P)).distance, answer.distance);
  }
}

TEST_F(Complete, SolvedTargetGivesTheAnswersOfSolve) {
  const Target solved = MakeTarget(kSolved);
  for (int r = 0; r < kRanks; r += 99991) {
    Pattern P{};
    Pat(r, P.data());
    const Answer plain = study->Solve(P);
    const Answer towards = study->Solve(P, solved);
    ASSERT_EQ(towards.distance, plain.distance);
    EXPECT_EQ(std::string(towards.moves, towards.distance), std::string(plain.moves, plain.distance));
  }
}

TEST_F(Complete, CountOfShortestStringsIsTheNumberListed) {
  static ShortestStrings found;
  const Pattern patterns[] = {kSolved,
                              {1, 2, 3, 9, 8, 11, 10, 4, 5, 6, 7, 12},
                              {1, 2, 3, 10, 11, 12, 7, 8, 9, 4, 5, 6},
                              {1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2},
                              {1, 12, 2, 4, 3, 5, 7, 6, 8, 10, 9, 11}};
  for (const Pattern& P : patterns) {
    study->Shortest(P, found);
    EXPECT_EQ(study->CountShortest(P), PathCount::Of(static_cast<std::uint64_t>(found.count))) << PatternString(P);
  }
  EXPECT_EQ(study->CountShortest(patterns[2]), PathCount::Of(2));
  EXPECT_EQ(study->CountShortest(patterns[4]), PathCount::Of(1264));
  // Towards a target, counted as listed.
  const Target target = MakeTarget(patterns[1]);
  study->Shortest(patterns[3], found, target);
  EXPECT_EQ(study->CountShortest(patterns[3], target), PathCount::Of(static_cast<std::uint64_t>(found.count)));
}

// Pearson's statistic of counts that should all be `expected`.
double ChiSquare(const std::vector<int>& counts, double expected) {
  double sum = 0;
  for (int c : counts) sum += (c - expected) * (c - expected) / expected;
  return sum;
}

// Drawn from a level: every pattern of it and nothing else, each as likely
// (a statistic beyond the 0.1 % point of its distribution fails), and every
// draw with its level's distance and moves that solve it.
TEST_F(Complete, DrawsAtALevelAreUniformOverIt) {
  struct Case {
    int level;
    int size;
    double limit;  // chi-square at 0.1 % for size - 1 degrees of freedom
  };
  for (const Case& c : {Case{1, 6, 20.52}, Case{15, 73, 116.1}}) {
    std::vector<Pattern> listed;
    study->EachPattern(c.level, [&](const Pattern& Q, int, const Answer&) {
      listed.push_back(Q);
      return true;
    });
    ASSERT_EQ(static_cast<int>(listed.size()), c.size);
    for (const Pattern& Q : listed) ASSERT_EQ(study->Solve(Q).distance, c.level);
    constexpr int kPerPattern = 2000;
    std::map<int, int> seen;
    Draws draws(*study, c.level, 12345);
    Pattern P{};
    Answer answer{};
    for (int i = 0; i < c.size * kPerPattern; i++) {
      draws.Next(P, answer);
      ASSERT_EQ(answer.distance, c.level);
      Pattern solved = P;
      ASSERT_EQ(ApplyMoves(kClassic, solved, answer.moves, answer.distance), answer.distance);
      ASSERT_EQ(solved, kSolved);
      seen[Num(P.data())]++;
    }
    ASSERT_EQ(static_cast<int>(seen.size()), c.size) << "level " << c.level;
    std::vector<int> counts;
    for (const auto& [r, count] : seen) counts.push_back(count);
    EXPECT_LT(ChiSquare(counts, kPerPattern), c.limit) << "level " << c.level;
  }
}

TEST_F(Complete, SeedsGiveTheirOwnPatternsEveryTime) {
  auto first = [](std::uint64_t seed, int level) {
    Draws draws(*study, level, seed);
    Pattern P{};
    Answer answer{};
    std::vector<Pattern> drawn;
    for (int i = 0; i < 5; i++) {
      draws.Next(P, answer);
      drawn.push_back(P);
    }
    return drawn;
  };
  // Drawn without an index, from the block counts: the same patterns.
  for (int level : {0, 3, 12, 15}) {
    Draws indexed(*study, level, 77);
    Draws counted(*study, level, 77, false);
    Pattern P{};
    Pattern Q{};
    Answer answer{};
    for (int i = 0; i < 300; i++) {
      indexed.Next(P, answer);
      counted.Next(Q, answer);
      ASSERT_EQ(P, Q) << "level " << level << ", draw " << i;
    }
  }
  EXPECT_EQ(first(1, -1), first(1, -1));
  EXPECT_NE(first(1, -1), first(2, -1));
  EXPECT_NE(first(1, 12), first(2, 12));
}

// The reduction to a range: for n = 3 * 2^62 a plain modulo would give the
// numbers below 2^62 half the draws instead of a third.
TEST(Below, IsFairForRangesThatDoNotDivideTheGenerator) {
  std::mt19937_64 generator(9);
  const std::uint64_t n = 3 * (std::uint64_t{1} << 62);
  int low = 0;
  constexpr int kDraws = 30000;
  for (int i = 0; i < kDraws; i++) {
    const std::uint64_t x = Below(generator, n);
    ASSERT_LT(x, n);
    low += x < (std::uint64_t{1} << 62);
  }
  EXPECT_NEAR(static_cast<double>(low) / kDraws, 1.0 / 3, 0.02);
  for (std::uint64_t small : {1ULL, 2ULL, 7ULL}) EXPECT_LT(Below(generator, small), small);
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// What a shape that cannot fit says, and the sizes it names: three figures
// at most, rounded at each unit's edge.
TEST(Memory, AShapeTooLargeNamesWhatItNeedsAndWhatTheMachineHas) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0.00 MB"},
               {999'400'000, "999 MB"},
               {999'600'000, "1.00 GB"},
               {21'800'000'000, "21.8 GB"},
               {99'960'000'000, "100 GB"},
               {1'307'674'368'000, "1.31 TB"}};
  for (const auto& size : sizes) EXPECT_EQ(MemoryText(size.bytes), size.text) << size.bytes;

  constexpr std::uint64_t kMachine = 25'300'000'000;
  const Outcome sixteen = FitsMemory({16, 6}, kMachine);
  ASSERT_FALSE(sixteen.ok());
  // The least of its builds: in mirror classes, half the 327 GB of its own
  // index.
  EXPECT_EQ(sixteen.why(), "16 pieces, moves of 6 need 163 GB of memory to build; this machine has 25.3 GB");
  EXPECT_TRUE(FitsMemory({14, 6}, kMachine).ok());
  EXPECT_TRUE(FitsMemory({15, 6}, kMachine).ok()) << "in mirror classes, 10.9 GB";
  const Outcome fifteen = FitsMemory({15, 6}, 12'000'000'000);
  ASSERT_FALSE(fifteen.ok()) << "a build leaves a quarter of the machine to the rest";
  EXPECT_EQ(fifteen.why(),
            "15 pieces, moves of 6 need 10.9 GB of memory to build; this machine has 12.0 GB, and a build may take "
            "9.00 GB of it");
  // Fifteen by fours on its cells alone, its bitmaps too large beside them.
  EXPECT_TRUE(FitsMemory({15, 4}, 16'000'000'000).ok());
  EXPECT_GT(BitmapBuildBytes({15, 4}), kMachine);
  // Twenty by eighteens reaches 38 patterns, whatever its index.
  EXPECT_TRUE(FitsMemory({20, 18}, 1'000'000'000).ok());
  EXPECT_TRUE(FitsMemory({17, 3}, kMachine).ok());
  EXPECT_FALSE(FitsMemory({19, 3}, kMachine).ok());
  EXPECT_FALSE(FitsMemory(kClassic, 1'000'000).ok());
  EXPECT_TRUE(FitsMemory({20, 2}, 0).ok()) << "a machine that cannot tell its memory refuses nothing";
}

// The plan's choice of build, for each kind of shape, limit and option:
// the one place where it is made.
TEST(Plan, ChoosesTheBuildOfEachShape) {
  constexpr std::uint64_t kLimit = 19'000'000'000;  // three quarters of 25.3 GB
  const struct {
    Shape shape;
    std::uint64_t limit;
    PlanOptions options;
    Shares shares;
    BuildWay way;
    int bits;
    bool fits;
    BuildIndex index = BuildIndex::kShape;
  } cases[] = {
      {kClassic, kLimit, {}, {}, BuildWay::kBitmaps, 4, true},
      {{13, 6}, kLimit, {}, {}, BuildWay::kBitmaps, 8, true},
      {{13, 6}, kLimit, {2, false}, {}, BuildWay::kBitmaps, 2, true},
      {{13, 6}, kLimit, {2, true}, {}, BuildWay::kCellsAlone, 2, true},
      {{14, 6}, kLimit, {}, {}, BuildWay::kBitmaps, 2, true},
      {{14, 6}, 3'000'000'000, {}, {}, BuildWay::kCellsAlone, 2, true},  // 3.9 GB on the bitmaps
      // 21.9 GB of its own index on the cells alone, 10.9 GB of mirror classes.
      {{15, 6}, kLimit, {}, {}, BuildWay::kCellsAlone, 2, true, BuildIndex::kMirrorClasses},
      {{15, 6}, 9'000'000'000, {}, {}, BuildWay::kCellsAlone, 2, false, BuildIndex::kMirrorClasses},
      {{15, 10}, kLimit, {}, {}, BuildWay::kCellsAlone, 2, true, BuildIndex::kMirrorClasses},
      {{15, 4}, kLimit, {}, {}, BuildWay::kCellsAlone, 2, true},  // its even half: as small
      {{13, 6}, kLimit, {0, false, true}, {}, BuildWay::kCellsAlone, 2, true, BuildIndex::kMirrorClasses},
      {{15, 6}, kLimit, {}, {16, 1}, BuildWay::kBitmaps, 2, true},  // a cluster's shares of its own index
      {{15, 4}, 16'000'000'000, {}, {}, BuildWay::kCellsAlone, 2, true},
      {{16, 6}, 0, {}, {}, BuildWay::kCellsAlone, 2, true},  // bitmaps of more words than an int counts
      {{8, 6}, kLimit, {}, {}, BuildWay::kPatterns, 0, true},
      {{8, 6}, kLimit, {8, false}, {}, BuildWay::kBitmaps, 8, true},
      {{20, 17}, 2'000'000'000, {}, {}, BuildWay::kPatterns, 0, true},  // 32.7 million patterns
      {{14, 6}, 6'000'000'000, {}, {2, 2}, BuildWay::kBitmaps, 2, true},
      {{14, 6}, 3'000'000'000, {}, {2, 2}, BuildWay::kCellsAlone, 2, true},
      {{14, 6}, 1'000'000'000, {}, {2, 2}, BuildWay::kCellsAlone, 2, false},
      {{16, 6}, kLimit, {}, {16, 1}, BuildWay::kCellsAlone, 2, false},
  };
  for (const auto& c : cases) {
    const BuildPlan plan = Plan(c.shape, c.limit, c.options, c.shares);
    SCOPED_TRACE(ShapeText(c.shape) + ", limit " + MemoryText(c.limit) + ", " + std::to_string(c.shares.parts) +
                 " shares");
    EXPECT_EQ(plan.way, c.way);
    EXPECT_EQ(plan.cell_bits, c.bits);
    EXPECT_EQ(plan.fits, c.fits);
    EXPECT_EQ(plan.index, c.index);
    // The figure a refusal states is the plan's.
    if (c.shares.parts == 0 && c.options.cell_bits == 0 && !c.options.mirror_classes) {
      EXPECT_EQ(FitsMemory(c.shape, c.limit / 3 * 4 + 3).ok(), c.fits);
    }
    EXPECT_EQ(plan.fits, c.limit == 0 || plan.bytes * static_cast<std::uint64_t>(c.shares.on_one_machine) <= c.limit);
  }
}

}  // namespace
}  // namespace solver

namespace solver {
namespace {

// A table file takes its path only where nothing stands or where the file
// checked still stands: never in place of one that came meanwhile, and it
// leaves no other file in the folder, whichever way it goes.
class Place : public testing::Test {
 protected:
  void SetUp() override {
    std::string folder = testing::TempDir() + "place.XXXXXX";
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    folder_ = folder;
    path_ = folder_ + "/table";
  }
  void TearDown() override {
    for (const std::string& name : Names()) std::remove((folder_ + "/" + name).c_str());
    rmdir(folder_.c_str());
  }

  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    DIR* dir = opendir(folder_.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir))
      if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
  }
  static void Write(const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(text.c_str(), file);
    std::fclose(file);
  }
  static std::string Read(const std::string& path) {
    std::string text;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return "(none)";
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
    std::fclose(file);
    return text;
  }
  static FileIdentity IdentityOf(const std::string& path) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return {};
    return {true, info.st_dev, info.st_ino};
  }
  // A pending file of path holding "new".
  void Pending(PendingFile& file) const {
    ASSERT_TRUE(OpenPending(path_, file));
    ASSERT_EQ(write(file.fd, "new", 3), 3);
  }

  std::string folder_;
  std::string path_;
};

TEST_F(Place, TakesAFreePathAndLeavesNothingElse) {
  PendingFile file;
  Pending(file);
  EXPECT_TRUE(PlacePending(file, path_, {}));
  EXPECT_EQ(Read(path_), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"table"});
}

TEST_F(Place, NeverReplacesAFileThatCameMeanwhile) {
  PendingFile file;
  Pending(file);
  Write(path_, "theirs");  // after the path was found free
  const Outcome placed = PlacePending(file, path_, {});
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.code(), FaultCode::kTakenMeanwhile);
  EXPECT_EQ(Read(path_), "theirs");
  EXPECT_EQ(Names(), std::vector<std::string>{"table"});
}

TEST_F(Place, ReplacesTheFileThatWasChecked) {
  Write(path_, "own");
  const FileIdentity checked = IdentityOf(path_);
  PendingFile file;
  Pending(file);
  EXPECT_TRUE(PlacePending(file, path_, checked));
  EXPECT_EQ(Read(path_), "new");
  EXPECT_EQ(Names(), std::vector<std::string>{"table"});
}

TEST_F(Place, ReplacesNoOtherFileThatTookItsPlace) {
  Write(path_, "own");
  const FileIdentity checked = IdentityOf(path_);
  // Kept under another name, so that its inode is not the next file's.
  ASSERT_EQ(link(path_.c_str(), (folder_ + "/kept").c_str()), 0);
  Write(path_ + ".theirs", "theirs");
  ASSERT_EQ(std::rename((path_ + ".theirs").c_str(), path_.c_str()), 0);
  PendingFile file;
  Pending(file);
  const Outcome placed = PlacePending(file, path_, checked);
  ASSERT_FALSE(placed);
  EXPECT_EQ(placed.code(), FaultCode::kTakenMeanwhile);
  EXPECT_EQ(Read(path_), "theirs");
  EXPECT_EQ(Names(), (std::vector<std::string>{"kept", "table"}));
}

TEST_F(Place, ADroppedFileLeavesNothing) {
  PendingFile file;
  Pending(file);
  DropPending(file);
  EXPECT_TRUE(Names().empty());
}

}  // namespace
}  // namespace solver
