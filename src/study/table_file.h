#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pattern/result.h"
#include "pattern/shape.h"

// The distances kept in a file: a header naming the format, the shape, the
// pieces placed (for a search's database), the number of ranks, the bits of
// a cell, the ranks of a block count and the level sizes; an index of the
// checksums of the body's chunks, in pages of 512 each with a checksum of
// its own, those first; then the body, in chunks of kChunkBytes:
// the counts of each level's ranks block by block, to a chunk's end, then
// the distances (20 MB for the classic shape). The
// header's checksum (XXH3) covers the header and the pages' checksums, each
// page's covers the page, and each chunk's the chunk and its place. A read takes bytes into the
// process's own memory and checks them there, so that no answer comes from
// bytes that another process can change or truncate after the check: the
// whole file at once (LoadTable), or the header and index first and then
// only the chunks that answers need (TableReader).
//
// Nothing that this program did not write is ever replaced: a file is
// written only where nothing is, or over a damaged table file of its own (a
// regular file that begins with the table file's magic). A device, a FIFO, a
// socket, a folder, a symbolic link or any other file at the path is left as
// it is. A file is written to a temporary file in the same folder, synced,
// then renamed over the old one, so that a reader never sees half a file and
// two writers leave one whole file.

namespace solver {

// The format's version, written in every file: a file of another version is
// built again, with a note. 4 names in its header whose distances it holds,
// 5 the ranks of a block count, 6 the index its cells are of.
constexpr std::uint32_t kTableVersion = 6;
// The bytes of the header that begins a file.
constexpr std::size_t kHeaderBytes = 1104;

// What a table file keeps the distances of: every pattern of a shape (its
// index, shape.h, or its mirror classes, levels/mirror.h, a cell a pattern
// and its mirror image), or the placements of some of its pieces (a pattern
// database of the search, levels/placements.h), named by a bit for each
// piece placed.
struct TableOf {
  Shape shape{};
  std::uint32_t placed = 0;  // bit v - 1 for piece v placed; 0 for the shape's patterns
  std::int64_t ranks = 0;
  bool mirror_classes = false;  // the cells are of mirror classes, a class one or two of the shape's ranks
  static TableOf Patterns(Shape shape) { return {shape, 0, RanksOf(shape), false}; }
  static TableOf MirrorClasses(Shape shape);
  // The patterns the ranks stand for, at most.
  std::int64_t patterns() const { return mirror_classes ? RanksOf(shape) : ranks; }
};

// The table file's name for a shape, "distances-12-6" for the classic one:
// a file is made for one shape, and its header says which.
std::string TableFileName(Shape shape);

// The table file's folder, $XDG_CACHE_HOME/solver, else ~/.cache/solver, and
// the shape's name there; "" when neither variable says where.
std::string DefaultTablePath(Shape shape);

// What a file holds by the start of its header, for a listing of the
// cache: whether it is a regular file (not a link) that begins with the
// table file's magic, and, where the header is there that far, the shape it
// was made for and the pieces placed (0: the shape's patterns). Nothing of
// it is checked: a damaged table file of this program is still its own.
struct TableFileKind {
  bool ours = false;
  bool named = false;  // the shape and the pieces placed are read
  int pieces = 0;
  int window = 0;
  std::uint32_t placed = 0;
  int cell_bits = 0;
  std::uint64_t bytes = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};
TableFileKind PeekTableFile(const std::string& path);

// What is at path when it is neither free nor a regular file (nor a
// symbolic link to one), as a load names it: "a device", "a FIFO", "a
// folder"; "" where it is either. Files kept beside path (a search's
// databases) are written only beside a file or a free name.
std::string NoFileAt(const std::string& path);

// What a load found at the path.
enum class TableFound {
  Missing,  // nothing there: a table may be written
  Loaded,   // a sound table, now in memory
  Damaged,  // a table file of this program that fails a check: it may be replaced
  Foreign,  // something else, or a table behind a link: it is left as it is
};

struct TableLoad {
  TableFound found = TableFound::Missing;
  std::string why;  // for Damaged and Foreign: which check failed, or what is there
};

// The cells a table file holds: of how many bits (the plan's, or any
// other a study was started with), and the ranks of each block that each
// level's ranks are counted in (0 for none), which the draws from a level
// and the cells that cannot tell a level on their own (two bits) need.
struct CellsOfTable {
  int bits;
  std::int64_t block_ranks;
  std::int64_t BlocksOf(std::int64_t ranks) const {
    return block_ranks == 0 ? 0 : (ranks + block_ranks - 1) / block_ranks;
  }
  std::int64_t Blocks(Shape shape) const { return BlocksOf(RanksOf(shape)); }
};

// Reads the table file of the shape at path into distances (CellBytes of
// them), its block counts (levels + 1 times kept.Blocks(), level by level)
// into count, its level sizes into level_size[0..kMostLevels] and its
// deepest level into levels. A file made for another shape, or with other
// cells, is refused by its header. Never blocks: a FIFO or a device at the
// path is told apart before anything is read. Whatever it returns,
// distances may have been written. Throws std::bad_alloc where the block
// counts cannot be had.
[[nodiscard]] TableLoad LoadTable(const std::string& path, Shape shape, CellsOfTable kept, std::uint8_t* distances,
                                  std::vector<std::uint32_t>& count, std::int64_t* level_size, int& levels);
// The same for a file of any distances, a shape's or a database's.
[[nodiscard]] TableLoad LoadTable(const std::string& path, const TableOf& of, CellsOfTable kept,
                                  std::uint8_t* distances, std::vector<std::uint32_t>& count, std::int64_t* level_size,
                                  int& levels);

// The bytes of a chunk of the body: 16 KiB, four pages. A one-off answer
// reads the chunks of the few hundred cells its walk looks at, some tens of
// them, and the index, 8 bytes a chunk: smaller chunks would make the index
// of a large shape (680,000 chunks for fifteen pieces) longer than the
// chunks read, larger ones the chunks longer than the index.
constexpr std::int64_t kChunkBytes = 16384;

// A table file whose header is read and checked, and whose chunks (and the
// pages of the index that hold their checksums) are read as they are asked
// for. Its file stays open: a file
// replaced at its path is still read as the one that was checked, and one
// changed or cut short in place fails the check of the next chunk read.
class TableReader {
 public:
  TableReader();
  ~TableReader();
  TableReader(const TableReader&) = delete;
  TableReader& operator=(const TableReader&) = delete;
  TableReader(TableReader&&) = delete;
  TableReader& operator=(TableReader&&) = delete;

  // Opens the table file of the shape at path and checks its header and
  // index, as LoadTable does before it reads the body; once Loaded, writes
  // its level sizes and deepest level.
  [[nodiscard]] TableLoad Open(const std::string& path, Shape shape, CellsOfTable kept, std::int64_t* level_size,
                               int& levels);
  [[nodiscard]] TableLoad Open(const std::string& path, const TableOf& of, CellsOfTable kept, std::int64_t* level_size,
                               int& levels);
  // Reads the block counts into count, or why they cannot be used; may
  // throw std::bad_alloc.
  [[nodiscard]] Outcome ReadCounts(std::vector<std::uint32_t>& count) const;
  // Reads the chunks that hold level d's block counts, and no others, into
  // room: its counts, a count a block, begin at room[first].
  [[nodiscard]] Outcome ReadLevelCounts(int d, std::vector<std::uint32_t>& room, std::size_t& first) const;
  // Reads the chunks first to end - 1 of the distances into their places in
  // cells (chunk c at c * kChunkBytes), or why they cannot be used.
  [[nodiscard]] Outcome ReadCells(std::int64_t first, std::int64_t end, std::uint8_t* cells) const;
  // The chunks of the distances.
  std::int64_t CellChunks() const;

 private:
  struct Opened;
  // Reads the pages of the index that chunks first to end - 1 need.
  Outcome ReadIndex(std::int64_t first, std::int64_t end) const;
  Outcome ReadChunks(std::int64_t first, std::int64_t end, std::uint8_t* into) const;
  std::unique_ptr<Opened> opened_;
};

// A table file written in order, its distances a part at a time: for a
// build whose distances are not all in one memory (the cluster's). The file
// is the one SaveTable writes, byte for byte. It is nameless until Finish
// puts it at its path; a writer dropped or killed before leaves nothing.
class TableWriter {
 public:
  struct Writing;
  TableWriter();
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;
  TableWriter(TableWriter&&) = delete;
  TableWriter& operator=(TableWriter&&) = delete;

  // Starts the file for path, unless something there may not be replaced,
  // with the block counts (as SaveTable takes them) and the level sizes.
  Outcome Begin(const std::string& path, Shape shape, CellsOfTable kept, const std::vector<std::uint32_t>& count,
                const std::int64_t* level_size, int levels);
  Outcome Begin(const std::string& path, const TableOf& of, CellsOfTable kept, const std::vector<std::uint32_t>& count,
                const std::int64_t* level_size, int levels);
  // The next bytes of the distances, after a Begin that succeeded; once one
  // fails, nothing more is written.
  Outcome Append(const std::uint8_t* bytes, std::size_t size);
  // Once every byte of the distances is appended: the index and the header,
  // the file synced and put at the path; Seal then Place.
  Outcome Finish();
  // The index and the header written, and the file synced, still nameless;
  // once one fails, nothing more is written.
  Outcome Seal();
  // After a Seal that succeeded: the file put at the path, or why not. A
  // writer destroyed before leaves no file.
  Outcome Place();

 private:
  std::unique_ptr<Writing> writing_;
};

// Writes the table into path unless something there may not be replaced;
// when it is not written, why not, and then no file and no temporary one is
// left behind.
Outcome SaveTable(const std::string& path, Shape shape, CellsOfTable kept, const std::uint8_t* distances,
                  const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels);
Outcome SaveTable(const std::string& path, const TableOf& of, CellsOfTable kept, const std::uint8_t* distances,
                  const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels);

}  // namespace solver
