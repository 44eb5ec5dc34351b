#include "study/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <numeric>
#include <vector>

#include "levels/distance_table.h"
#include "levels/mirror.h"

#include "study/checksum.h"
#include "study/internal/place.h"

namespace solver {

namespace {

constexpr char kMagic[8] = {'S', 'O', 'L', 'V', 'E', 'R', 'D', 'T'};
constexpr std::uint32_t kVersion = kTableVersion;
constexpr std::uint32_t kByteOrder = 0x01020304;  // as this machine writes it

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byte_order;
  std::uint32_t pieces;       // 12 for the classic shape
  std::uint32_t move_width;   // 6 for it: a move reverses this many positions
  std::uint32_t levels;       // the deepest level: 15 for it
  std::uint32_t cell_bits;    // 4 for it, 8 or 2 for every other shape
  std::uint32_t placed;       // the placements of these pieces (bit v - 1 for piece v), or 0: the shape's patterns
  std::uint32_t block_ranks;  // the ranks each block count covers (CellsOfTable), 0: no block counts
  std::uint64_t ranks;        // (pieces - 1)! for the classic shape
  std::uint64_t level_size[kMostLevels + 1];
  std::uint64_t chunk_bytes;  // kChunkBytes
  std::uint64_t body_bytes;   // the block counts and the distances, after the index
  std::uint64_t index;        // what the ranks are of: 0 the shape's index (or the placements), 1 mirror classes
  std::uint64_t checksum;     // XXH3 of the header, with this field 0, and the pages' checksums
};
static_assert(sizeof(Header) == kHeaderBytes, "the header has no padding");

// The bytes of the block counts of a table of that many levels.
std::uint64_t CountBytes(const TableOf& of, CellsOfTable kept, std::uint64_t levels) {
  return static_cast<std::uint64_t>(kept.BlocksOf(of.ranks)) * (levels + 1) * sizeof(std::uint32_t);
}
// The counts take whole chunks, so that the distances' chunks are the
// body's from there on.
std::uint64_t CountRoom(const TableOf& of, CellsOfTable kept, std::uint64_t levels) {
  constexpr auto kChunk = static_cast<std::uint64_t>(kChunkBytes);
  return (CountBytes(of, kept, levels) + kChunk - 1) / kChunk * kChunk;
}
std::uint64_t BodyBytes(const TableOf& of, CellsOfTable kept, std::uint64_t levels) {
  return CountRoom(of, kept, levels) + CellBytesOfRanks(static_cast<std::uint64_t>(of.ranks), kept.bits);
}
std::uint64_t ChunksOf(std::uint64_t bytes) {
  return (bytes + static_cast<std::uint64_t>(kChunkBytes) - 1) / static_cast<std::uint64_t>(kChunkBytes);
}

// The index of the chunks' checksums comes in pages of 512, 4 KB, each with
// a checksum of its own, and those come right after the header: a one-off
// answer reads the header, the pages' checksums and the few pages of the
// index its chunks need, not the whole index (770 KB for fourteen by sixes).
constexpr std::uint64_t kIndexPage = 512;
constexpr std::size_t kIndexPageBytes = kIndexPage * sizeof(std::uint64_t);
std::uint64_t IndexPagesOf(std::uint64_t body) { return (ChunksOf(body) + kIndexPage - 1) / kIndexPage; }
// The bytes of the file before its body.
std::uint64_t HeadBytes(std::uint64_t body) {
  return sizeof(Header) + IndexPagesOf(body) * (sizeof(std::uint64_t) + kIndexPageBytes);
}

#ifdef SOLVER_HAS_XXHASH
constexpr bool kFiles = true;
std::uint64_t Sum(const void* a, std::size_t a_size, const void* b, std::size_t b_size) {
  return solver::Checksum(a, a_size, b, b_size);
}
#else
// Built without xxHash: no file is read or written.
constexpr bool kFiles = false;
std::uint64_t Sum(const void* /*a*/, std::size_t /*a_size*/, const void* /*b*/, std::size_t /*b_size*/) { return 0; }
#endif

// Of the header, with its checksum 0, and the index pages' checksums.
std::uint64_t HeaderChecksum(Header header, const std::vector<std::uint64_t>& pages) {
  header.checksum = 0;
  return Sum(&header, sizeof header, pages.data(), pages.size() * sizeof(std::uint64_t));
}

// Of body chunk c (or index page c), its number first: a chunk in another's
// place fails too.
std::uint64_t ChunkChecksum(std::uint64_t c, const std::uint8_t* bytes, std::size_t size) {
  return Sum(&c, sizeof c, bytes, size);
}
constexpr const char* kNoFiles = "this build keeps no table files (it was made without xxHash)";

// Whether the header's table is of what `of` names: the same pieces placed
// (none for a shape's patterns) and the same index.
Outcome CheckWhatItHolds(const Header& h, const TableOf& of) {
  if (h.placed != of.placed) return Failure{"made for the placements of other pieces"};
  if (h.index > 1)
    return Failure{"made for index " + std::to_string(h.index) + ", not " + (of.mirror_classes ? "1" : "0")};
  if ((h.index == 1) != of.mirror_classes)
    return Failure{h.index == 1 ? "its cells are of mirror classes" : "its cells are of every pattern"};
  return Done{};
}

// Whether a header that begins with the magic is one of this program's for
// this shape; else the first field that is wrong, by name.
Outcome CheckHeader(const Header& h, const TableOf& of, CellsOfTable kept) {
  const Shape shape = of.shape;
  // A shape whose depth is known, the classic one, reaches every pattern
  // within exactly that many moves; another's depth is what its build
  // found, within what a cell and a move string hold.
  const int known_depth = of.placed == 0 ? MostLevelsOf(shape) : kMostLevels;
  const bool depth_known = known_depth != kMostLevels;
  auto wrong = [](const char* before, std::uint64_t is, const char* unit, std::uint64_t should) {
    return Failure{before + std::to_string(is) + unit + ", not " + std::to_string(should)};
  };
  const auto ranks = static_cast<std::uint64_t>(of.ranks);
  const auto patterns = static_cast<std::uint64_t>(of.patterns());
  if (h.version != kVersion) return wrong("format version ", h.version, "", kVersion);
  if (h.byte_order != kByteOrder) return Failure{"written with another byte order"};
  if (h.pieces != static_cast<std::uint32_t>(shape.pieces))
    return wrong("made for ", h.pieces, " pieces", static_cast<std::uint64_t>(shape.pieces));
  if (h.move_width != static_cast<std::uint32_t>(shape.window))
    return wrong("made for moves of ", h.move_width, "", static_cast<std::uint64_t>(shape.window));
  if (Outcome named = CheckWhatItHolds(h, of); !named) return named;
  if (depth_known && h.levels != static_cast<std::uint32_t>(known_depth))
    return wrong("made for ", h.levels, " levels", static_cast<std::uint64_t>(known_depth));
  if (h.levels > kMostLevels) return wrong("made for ", h.levels, " levels", kMostLevels);
  const auto bits = static_cast<std::uint32_t>(kept.bits);
  if (h.cell_bits != bits) return wrong("cells of ", h.cell_bits, " bits", bits);
  if (h.ranks != ranks) return wrong("made for ", h.ranks, " patterns", ranks);
  const auto chunk = static_cast<std::uint64_t>(kChunkBytes);
  if (h.chunk_bytes != chunk) return wrong("chunks of ", h.chunk_bytes, " bytes", chunk);
  const auto block = static_cast<std::uint64_t>(kept.block_ranks);
  if (block != 0 && h.block_ranks == 0) return Failure{"it keeps no block counts"};
  if (h.block_ranks != block) return wrong("block counts of ", h.block_ranks, " ranks", block);
  if (h.body_bytes != BodyBytes(of, kept, h.levels))
    return wrong("a body of ", h.body_bytes, " bytes", BodyBytes(of, kept, h.levels));
  const std::uint64_t sum = std::accumulate(std::begin(h.level_size), std::end(h.level_size), std::uint64_t{0});
  bool beyond = false;  // a level past the deepest holds something
  for (std::uint32_t d = h.levels + 1; d <= kMostLevels; d++) beyond = beyond || h.level_size[d] != 0;
  // Each level within the patterns, so that their sum cannot wrap around.
  const bool too_large = std::any_of(std::begin(h.level_size), std::end(h.level_size),
                                     [&](std::uint64_t size) { return size > patterns; });
  if (h.level_size[0] != 1 || beyond || too_large || sum > patterns || (depth_known && sum != patterns))
    return Failure{"its level sizes do not add up to all patterns"};
  return Done{};
}

// Whether byte cells hold exactly the level sizes of the header: a byte can
// hold a distance no level has, and no answer may walk further than the
// deepest level.
bool BytesAgree(const Header& h, const std::uint8_t* cells) {
  std::vector<std::uint64_t> count(256, 0);
  for (std::uint64_t r = 0; r < h.ranks; r++) count[cells[r]]++;
  // Rank 0 and the unreachable ones hold 0.
  if (cells[0] != 0) return false;
  for (std::uint32_t d = 1; d < 256; d++)
    if (count[d] != (d <= h.levels ? h.level_size[d] : 0)) return false;
  return true;
}

// Whether each level's block counts add up to its size.
bool CountsAddUp(const Header& h, const TableOf& of, CellsOfTable kept, const std::vector<std::uint32_t>& count) {
  const auto blocks = static_cast<std::size_t>(kept.BlocksOf(of.ranks));
  for (std::size_t d = 0; d <= h.levels; d++) {
    const auto first = count.begin() + static_cast<std::ptrdiff_t>(blocks * d);
    if (std::accumulate(first, first + static_cast<std::ptrdiff_t>(blocks), std::uint64_t{0}) != h.level_size[d])
      return false;
  }
  return true;
}

// Whether two-bit cells and the block counts agree with each other and with
// the level sizes: in every block, the cells of each residue are as many as
// the counts of the levels of that residue, and each level's counts add up
// to its size. Rank 0 is solved and the cells past the last rank hold 0.
bool PairsAgree(const Header& h, const TableOf& of, CellsOfTable kept, const std::vector<std::uint32_t>& count,
                const std::uint8_t* cells) {
  const auto ranks = static_cast<std::int64_t>(h.ranks);
  const auto blocks = static_cast<std::size_t>(kept.BlocksOf(of.ranks));
  const std::int64_t block = kept.block_ranks;
  if ((cells[0] & 3) != 1) return false;
  const auto padded = static_cast<std::int64_t>(CellBytesOfRanks(static_cast<std::uint64_t>(of.ranks), 2) * 4);
  std::int64_t past[4] = {};
  CountCellValues(cells, ranks, padded, past);
  if (past[0] != padded - ranks) return false;
  std::vector<std::uint64_t> in_level(h.levels + 1, 0);
  for (std::size_t b = 0; b < blocks; b++) {
    const std::int64_t low = static_cast<std::int64_t>(b) * block;
    const std::int64_t high = std::min(ranks, low + block);
    std::int64_t of_value[4] = {};
    CountCellValues(cells, low, high, of_value);
    std::int64_t by_counts[4] = {high - low, 0, 0, 0};
    for (std::uint32_t d = 0; d <= h.levels; d++) {
      const std::uint32_t n = count[(d * blocks) + b];
      by_counts[ResidueMark(static_cast<int>(d))] += n;
      by_counts[0] -= n;
      in_level[d] += n;
    }
    if (!std::equal(of_value, of_value + 4, by_counts)) return false;
  }
  // Mirror classes keep no block counts: their levels are of patterns, one
  // or two a cell.
  if (blocks == 0) return true;
  for (std::uint32_t d = 0; d <= h.levels; d++)
    if (in_level[d] != h.level_size[d]) return false;
  return true;
}

// What a file that is not a regular one is, for the line that says why it is
// left alone.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

// Reads up to size bytes at offset; returns how many were read.
std::size_t ReadAt(int fd, void* data, std::size_t size, off_t offset) {
  auto* bytes = static_cast<char*>(data);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t read = pread(fd, bytes + got, size - got, offset + static_cast<off_t>(got));
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<std::size_t>(read);
  }
  return got;
}

// Opens path for reading without blocking on a FIFO or a device and without
// making it the controlling terminal.
int OpenToRead(const std::string& path, int flags) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open takes its mode that way
  return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags);
}

// Whether fd, a regular file, begins with the table file's magic.
bool HasMagic(int fd) {
  char magic[sizeof kMagic] = {};
  return ReadAt(fd, magic, sizeof magic, 0) == sizeof magic && std::memcmp(magic, kMagic, sizeof kMagic) == 0;
}

// Whether the file at path may be replaced: nothing is there, or a regular
// file (not a link) that begins with the magic, which `standing` then names;
// else why not.
Outcome Replaceable(const std::string& path, FileIdentity& standing) {
  struct stat info {};
  standing = FileIdentity{};
  if (lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return Done{};
    return Failure{std::strerror(errno)};
  }
  if (S_ISLNK(info.st_mode)) return Failure{"it is a symbolic link, left as it is"};
  if (!S_ISREG(info.st_mode)) return Failure{std::string("it is ") + KindOf(info.st_mode) + ", left as it is"};
  const int fd = OpenToRead(path, O_NOFOLLOW);
  const bool ours = fd >= 0 && HasMagic(fd);
  if (fd >= 0) close(fd);
  if (!ours) return Failure{"it is not a table file of this program, left as it is"};
  standing = {true, info.st_dev, info.st_ino};
  return Done{};
}

bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(fd, bytes, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

std::string Folder(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes the folder and those above it that are missing.
bool MakeFolders(const std::string& folder) {
  struct stat info {};
  if (stat(folder.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  const std::string above = Folder(folder);
  if (above != folder && !MakeFolders(above)) return false;
  return mkdir(folder.c_str(), 0755) == 0 || errno == EEXIST;
}

}  // namespace

std::string NoFileAt(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  if (S_ISLNK(info.st_mode) && stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? "a symbolic link to nothing" : std::strerror(errno);
  return S_ISREG(info.st_mode) ? "" : KindOf(info.st_mode);
}

TableOf TableOf::MirrorClasses(Shape shape) { return {shape, 0, MirrorClassesOf(shape), true}; }

std::string TableFileName(Shape shape) {
  return "distances-" + std::to_string(shape.pieces) + "-" + std::to_string(shape.window);
}

std::string DefaultTablePath(Shape shape) {
  if (!kFiles) return "";
  const std::string name = TableFileName(shape);
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/solver/" + name;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/solver/" + name;
  return "";
}

TableFileKind PeekTableFile(const std::string& path) {
  TableFileKind kind;
  struct stat info {};
  if (!kFiles || lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kind;
  const int fd = OpenToRead(path, O_NOFOLLOW);
  if (fd < 0) return kind;
  Header header{};
  const std::size_t head = ReadAt(fd, &header, sizeof header, 0);
  close(fd);
  if (head < sizeof kMagic || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0) return kind;
  kind.ours = true;
  kind.bytes = static_cast<std::uint64_t>(info.st_size);
  kind.device = static_cast<std::uint64_t>(info.st_dev);
  kind.inode = static_cast<std::uint64_t>(info.st_ino);
  kind.named = head >= offsetof(Header, block_ranks) && header.pieces <= static_cast<std::uint32_t>(kMostPieces) &&
               header.move_width < header.pieces;
  if (kind.named) {
    kind.pieces = static_cast<int>(header.pieces);
    kind.window = static_cast<int>(header.move_width);
    kind.placed = header.placed;
    kind.cell_bits = static_cast<int>(header.cell_bits);
  }
  return kind;
}

struct TableReader::Opened {
  int fd = -1;
  Header header{};
  std::vector<std::uint64_t> pages;  // the index pages' checksums
  // The index, read a page at a time as chunks need it, under `reading`:
  // answers and draws may read at once.
  std::unique_ptr<std::uint64_t[]> index;
  std::unique_ptr<bool[]> page_read;
  std::mutex reading;
  TableOf of{};
  CellsOfTable kept{};
  std::int64_t count_chunks = 0;
  Opened() = default;
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  Opened(Opened&&) = delete;
  Opened& operator=(Opened&&) = delete;
  ~Opened() {
    if (fd >= 0) close(fd);
  }
};

TableReader::TableReader() = default;
TableReader::~TableReader() = default;

namespace {

// The checks of a regular file of size bytes whose first head bytes are in
// header, before its index is read.
TableLoad CheckHead(const Header& header, std::size_t head, std::size_t size, const TableOf& of, CellsOfTable kept) {
  if (head < sizeof kMagic || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
    return {TableFound::Foreign, "not a table file of this program"};
  // A whole header names the shape it was made for before the size says
  // anything; without one, the size is what the shortest table would take.
  const bool whole = head == sizeof header;
  if (whole)
    if (const Outcome sound = CheckHeader(header, of, kept); !sound) return {TableFound::Damaged, sound.why()};
  const std::uint64_t body = BodyBytes(of, kept, whole ? header.levels : 0);
  const std::uint64_t file_bytes = HeadBytes(body) + body;
  if (std::uint64_t{size} != file_bytes)
    return {TableFound::Damaged, std::to_string(size) + " bytes, not " + std::to_string(file_bytes)};
  return {TableFound::Loaded, ""};
}

const char* const kCutShort = "it was cut short while it was read";

}  // namespace

TableLoad TableReader::Open(const std::string& path, Shape shape, CellsOfTable kept, std::int64_t* level_size,
                            int& levels) {
  return Open(path, TableOf::Patterns(shape), kept, level_size, levels);
}

TableLoad TableReader::Open(const std::string& path, const TableOf& of, CellsOfTable kept, std::int64_t* level_size,
                            int& levels) {
  opened_.reset();
  if (!kFiles) return {};  // as if missing: the write tells why there is none
  struct stat link {};
  if (lstat(path.c_str(), &link) != 0) {
    if (errno == ENOENT) return {};
    return {TableFound::Foreign, std::strerror(errno)};
  }
  const bool linked = S_ISLNK(link.st_mode);
  // Not even opened when it is no regular file: opening a socket fails, and a
  // device may do anything on open.
  if (!linked && !S_ISREG(link.st_mode)) return {TableFound::Foreign, KindOf(link.st_mode)};
  auto opened = std::make_unique<Opened>();
  opened->fd = OpenToRead(path, 0);
  if (opened->fd < 0) {
    if (linked && errno == ENOENT) return {TableFound::Foreign, "a symbolic link to nothing"};
    return {TableFound::Foreign, std::strerror(errno)};
  }
  struct stat info {};
  if (fstat(opened->fd, &info) != 0 || !S_ISREG(info.st_mode)) return {TableFound::Foreign, KindOf(info.st_mode)};
  Header& header = opened->header;
  const std::size_t head = ReadAt(opened->fd, &header, sizeof header, 0);
  TableLoad load = CheckHead(header, head, static_cast<std::size_t>(info.st_size), of, kept);
  if (load.found == TableFound::Loaded) {
    // May throw std::bad_alloc. The index is not zeroed: a page of it is
    // read before it is used.
    const auto pages = static_cast<std::size_t>(IndexPagesOf(header.body_bytes));
    opened->pages.assign(pages, 0);
    opened->index.reset(new std::uint64_t[pages * kIndexPage]);
    opened->page_read = std::make_unique<bool[]>(pages);
    const std::size_t page_bytes = pages * sizeof(std::uint64_t);
    if (ReadAt(opened->fd, opened->pages.data(), page_bytes, sizeof header) != page_bytes)
      load = {TableFound::Damaged, kCutShort};
    else if (HeaderChecksum(header, opened->pages) != header.checksum)
      load = {TableFound::Damaged, "its checksum does not match"};
  }
  // A damaged table behind a link is the link's owner's to replace.
  if (linked && load.found == TableFound::Damaged) load = {TableFound::Foreign, load.why + ", behind a symbolic link"};
  if (load.found != TableFound::Loaded) return load;
  opened->of = of;
  opened->kept = kept;
  opened->count_chunks = static_cast<std::int64_t>(CountRoom(of, kept, header.levels) / kChunkBytes);
  levels = static_cast<int>(header.levels);
  for (int d = 0; d <= kMostLevels; d++) level_size[d] = static_cast<std::int64_t>(header.level_size[d]);
  opened_ = std::move(opened);
  return load;
}

std::int64_t TableReader::CellChunks() const {
  return static_cast<std::int64_t>(
      ChunksOf(CellBytesOfRanks(static_cast<std::uint64_t>(opened_->of.ranks), opened_->kept.bits)));
}

Outcome TableReader::ReadIndex(std::int64_t first, std::int64_t end) const {
  Opened& at = *opened_;
  const std::lock_guard<std::mutex> reading(at.reading);
  const auto pages = static_cast<std::int64_t>(at.pages.size());
  const auto index_at = static_cast<off_t>(sizeof(Header) + at.pages.size() * sizeof(std::uint64_t));
  for (std::int64_t p = first / static_cast<std::int64_t>(kIndexPage); p * static_cast<std::int64_t>(kIndexPage) < end;
       p++) {
    if (at.page_read[static_cast<std::size_t>(p)]) continue;
    // The run of pages not read yet, in one read.
    std::int64_t last = p + 1;
    while (last < pages && last * static_cast<std::int64_t>(kIndexPage) < end &&
           !at.page_read[static_cast<std::size_t>(last)])
      last++;
    std::uint64_t* into = at.index.get() + p * static_cast<std::int64_t>(kIndexPage);
    const auto bytes = static_cast<std::size_t>(last - p) * kIndexPageBytes;
    if (ReadAt(at.fd, into, bytes, index_at + static_cast<off_t>(p) * static_cast<off_t>(kIndexPageBytes)) != bytes)
      return Failure{kCutShort};
    for (std::int64_t k = p; k < last; k++) {
      const std::uint64_t* page = at.index.get() + k * static_cast<std::int64_t>(kIndexPage);
      if (ChunkChecksum(static_cast<std::uint64_t>(k), static_cast<const std::uint8_t*>(static_cast<const void*>(page)),
                        kIndexPageBytes) != at.pages[static_cast<std::size_t>(k)])
        return Failure{"its checksum does not match"};
      at.page_read[static_cast<std::size_t>(k)] = true;
    }
    p = last - 1;
  }
  return Done{};
}

Outcome TableReader::ReadChunks(std::int64_t first, std::int64_t end, std::uint8_t* into) const {
  const Opened& at = *opened_;
  if (Outcome index = ReadIndex(first, end); !index) return index;
  const auto body = static_cast<std::int64_t>(at.header.body_bytes);
  const std::int64_t low = first * kChunkBytes;
  const std::int64_t high = std::min(body, end * kChunkBytes);
  const auto offset = static_cast<off_t>(HeadBytes(at.header.body_bytes)) + low;
  const auto size = static_cast<std::size_t>(high - low);
  if (ReadAt(at.fd, into, size, offset) != size) return Failure{kCutShort};
  for (std::int64_t c = first; c < end; c++) {
    const std::int64_t from = (c - first) * kChunkBytes;
    const auto bytes = static_cast<std::size_t>(std::min(kChunkBytes, high - low - from));
    if (ChunkChecksum(static_cast<std::uint64_t>(c), into + from, bytes) != at.index[static_cast<std::size_t>(c)])
      return Failure{"its chunk " + std::to_string(c) + " does not match its checksum"};
  }
  return Done{};
}

Outcome TableReader::ReadCounts(std::vector<std::uint32_t>& count) const {
  const Opened& at = *opened_;
  count.assign(static_cast<std::size_t>(CountBytes(at.of, at.kept, at.header.levels) / sizeof(std::uint32_t)), 0);
  if (at.count_chunks == 0) return Done{};
  std::vector<std::uint8_t> room(static_cast<std::size_t>(at.count_chunks * kChunkBytes));
  if (Outcome read = ReadChunks(0, at.count_chunks, room.data()); !read) return read;
  std::memcpy(count.data(), room.data(), count.size() * sizeof(std::uint32_t));
  return Done{};
}

Outcome TableReader::ReadLevelCounts(int d, std::vector<std::uint32_t>& room, std::size_t& first) const {
  const Opened& at = *opened_;
  const auto blocks = static_cast<std::size_t>(at.kept.BlocksOf(at.of.ranks));
  room.clear();
  first = 0;
  if (blocks == 0 || d < 0 || static_cast<std::uint32_t>(d) > at.header.levels) return Failure{"no such counts"};
  constexpr std::size_t kInChunk = static_cast<std::size_t>(kChunkBytes) / sizeof(std::uint32_t);
  const std::size_t low = blocks * static_cast<std::size_t>(d);
  const std::size_t first_chunk = low / kInChunk;
  const std::size_t end_chunk = (low + blocks + kInChunk - 1) / kInChunk;
  room.resize((end_chunk - first_chunk) * kInChunk);
  if (Outcome read = ReadChunks(static_cast<std::int64_t>(first_chunk), static_cast<std::int64_t>(end_chunk),
                                static_cast<std::uint8_t*>(static_cast<void*>(room.data())));
      !read)
    return read;
  first = low - first_chunk * kInChunk;
  return Done{};
}

Outcome TableReader::ReadCells(std::int64_t first, std::int64_t end, std::uint8_t* cells) const {
  const Opened& at = *opened_;
  std::uint8_t* into = cells + first * kChunkBytes;
  if (Outcome read = ReadChunks(at.count_chunks + first, at.count_chunks + end, into); !read) return read;
  // A byte could hold a distance no level has, and no answer may walk
  // further than the deepest level.
  if (at.kept.bits == 8) {
    const auto size = std::min<std::int64_t>(at.of.ranks, end * kChunkBytes) - first * kChunkBytes;
    if (std::any_of(into, into + size, [&](std::uint8_t d) { return d > at.header.levels; }))
      return Failure{"its distances do not agree with its level sizes"};
  }
  return Done{};
}

TableLoad LoadTable(const std::string& path, Shape shape, CellsOfTable kept, std::uint8_t* distances,
                    std::vector<std::uint32_t>& count, std::int64_t* level_size, int& levels) {
  return LoadTable(path, TableOf::Patterns(shape), kept, distances, count, level_size, levels);
}

TableLoad LoadTable(const std::string& path, const TableOf& of, CellsOfTable kept, std::uint8_t* distances,
                    std::vector<std::uint32_t>& count, std::int64_t* level_size, int& levels) {
  TableReader reader;
  std::int64_t sizes[kMostLevels + 1] = {};
  int deepest = 0;
  TableLoad load = reader.Open(path, of, kept, sizes, deepest);
  if (load.found != TableFound::Loaded) return load;
  if (Outcome read = reader.ReadCounts(count); !read) return {TableFound::Damaged, read.why()};
  if (Outcome read = reader.ReadCells(0, reader.CellChunks(), distances); !read)
    return {TableFound::Damaged, read.why()};
  // The whole table: its cells against its level sizes too.
  Header header{};
  header.levels = static_cast<std::uint32_t>(deepest);
  header.ranks = static_cast<std::uint64_t>(of.ranks);
  for (int d = 0; d <= kMostLevels; d++) header.level_size[d] = static_cast<std::uint64_t>(sizes[d]);
  // Four bits hold no more than 15 levels. Cells that
  // tell their level are not counted again: their counts are held to the
  // level sizes, and a draw stays within the ranks whatever they say.
  bool agree = kept.bits == 2 ? PairsAgree(header, of, kept, count, distances) : CountsAddUp(header, of, kept, count);
  if (kept.bits == 8) agree = agree && BytesAgree(header, distances);
  if (!agree) return {TableFound::Damaged, "its distances do not agree with its level sizes"};
  levels = deepest;
  std::copy(std::begin(sizes), std::end(sizes), level_size);
  return load;
}

namespace {

// Whether the file at path begins with this very header, checksum and all:
// the same table.
bool SameHeader(const std::string& path, const Header& header) {
  const int fd = OpenToRead(path, O_NOFOLLOW);
  if (fd < 0) return false;
  Header there{};
  const bool same =
      ReadAt(fd, &there, sizeof there, 0) == sizeof there && std::memcmp(&there, &header, sizeof there) == 0;
  close(fd);
  return same;
}

}  // namespace

struct TableWriter::Writing {
  std::string path;
  Header header{};
  FileIdentity standing;
  PendingFile file;
  std::vector<std::uint64_t> index;   // the body's chunks' checksums, pages of them
  std::vector<std::uint8_t> partial;  // the bytes of the chunk being written, up to kChunkBytes
  std::uint64_t chunks_done = 0;      // the chunks whose checksum is in index
  std::uint64_t cell_bytes = 0;       // of the distances, all told
  std::uint64_t cells_written = 0;
};

TableWriter::TableWriter() = default;

TableWriter::~TableWriter() {
  if (writing_) DropPending(writing_->file);
}

namespace {

// Hashes and writes bytes of the body, in order, a chunk's checksum as soon
// as the chunk is whole.
bool AppendBody(TableWriter::Writing& at, const std::uint8_t* bytes, std::size_t size) {
  const auto chunk = static_cast<std::size_t>(kChunkBytes);
  if (!WriteAll(at.file.fd, bytes, size)) return false;
  while (size > 0) {
    if (at.partial.empty() && size >= chunk) {
      at.index[static_cast<std::size_t>(at.chunks_done)] = ChunkChecksum(at.chunks_done, bytes, chunk);
      at.chunks_done++;
      bytes += chunk;
      size -= chunk;
      continue;
    }
    const std::size_t take = std::min(size, chunk - at.partial.size());
    at.partial.insert(at.partial.end(), bytes, bytes + take);
    bytes += take;
    size -= take;
    if (at.partial.size() == chunk) {
      at.index[static_cast<std::size_t>(at.chunks_done)] = ChunkChecksum(at.chunks_done, at.partial.data(), chunk);
      at.chunks_done++;
      at.partial.clear();
    }
  }
  return true;
}

Outcome WriteFailed(TableWriter::Writing& at) {
  const std::string why = std::strerror(errno == 0 ? EIO : errno);
  DropPending(at.file);
  return Failure{why};
}

}  // namespace

Outcome TableWriter::Begin(const std::string& path, Shape shape, CellsOfTable kept,
                           const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels) {
  return Begin(path, TableOf::Patterns(shape), kept, count, level_size, levels);
}

Outcome TableWriter::Begin(const std::string& path, const TableOf& of, CellsOfTable kept,
                           const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels) {
  if (!kFiles) return Failure{kNoFiles};
  auto at = std::make_unique<Writing>();
  at->path = path;
  Header& header = at->header;
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.byte_order = kByteOrder;
  header.pieces = static_cast<std::uint32_t>(of.shape.pieces);
  header.move_width = static_cast<std::uint32_t>(of.shape.window);
  header.levels = static_cast<std::uint32_t>(levels);
  header.cell_bits = static_cast<std::uint32_t>(kept.bits);
  header.placed = of.placed;
  header.index = of.mirror_classes ? 1 : 0;
  // A block of a table that fits a machine is far within 32 bits: the
  // largest shapes' are 2^-18 of their ranks.
  assert(kept.block_ranks >= 0 && kept.block_ranks <= std::int64_t{UINT32_MAX});
  header.block_ranks = static_cast<std::uint32_t>(kept.block_ranks);
  header.ranks = static_cast<std::uint64_t>(of.ranks);
  for (int d = 0; d <= levels; d++) header.level_size[d] = static_cast<std::uint64_t>(level_size[d]);
  header.chunk_bytes = static_cast<std::uint64_t>(kChunkBytes);
  header.body_bytes = BodyBytes(of, kept, header.levels);
  assert(count.size() * sizeof(std::uint32_t) == CountBytes(of, kept, header.levels));
  at->cell_bytes = CellBytesOfRanks(static_cast<std::uint64_t>(of.ranks), kept.bits);
  std::vector<std::uint8_t> counts;
  try {
    // The counts to a chunk's end, then the distances' chunks.
    counts.assign(static_cast<std::size_t>(CountRoom(of, kept, header.levels)), 0);
    if (!count.empty()) std::memcpy(counts.data(), count.data(), count.size() * sizeof(std::uint32_t));
    at->index.resize(static_cast<std::size_t>(IndexPagesOf(header.body_bytes) * kIndexPage));
    at->partial.reserve(static_cast<std::size_t>(kChunkBytes));
  } catch (const std::bad_alloc&) {
    return Failure{std::strerror(ENOMEM)};
  }
  // What is at the path may have come since it was read.
  if (Outcome replaceable = Replaceable(path, at->standing); !replaceable) return replaceable;
  if (!MakeFolders(Folder(path))) return Failure{std::strerror(errno)};
  if (Outcome opened = OpenPending(path, at->file); !opened) return opened;
  // Room for the head, written once the index is known.
  errno = 0;
  const std::vector<std::uint8_t> head(static_cast<std::size_t>(HeadBytes(header.body_bytes)), 0);
  if (!WriteAll(at->file.fd, head.data(), head.size()) || !AppendBody(*at, counts.data(), counts.size()))
    return WriteFailed(*at);
  writing_ = std::move(at);
  return Done{};
}

Outcome TableWriter::Append(const std::uint8_t* bytes, std::size_t size) {
  Writing& at = *writing_;
  assert(at.cells_written + size <= at.cell_bytes);
  errno = 0;
  if (!AppendBody(at, bytes, size)) {
    Outcome failed = WriteFailed(at);
    writing_.reset();
    return failed;
  }
  at.cells_written += size;
  return Done{};
}

Outcome TableWriter::Finish() {
  if (Outcome sealed = Seal(); !sealed) return sealed;
  return Place();
}

Outcome TableWriter::Seal() {
  Writing& at = *writing_;
  assert(at.cells_written == at.cell_bytes);
  if (!at.partial.empty()) {
    at.index[static_cast<std::size_t>(at.chunks_done)] =
        ChunkChecksum(at.chunks_done, at.partial.data(), at.partial.size());
    at.chunks_done++;
  }
  std::vector<std::uint64_t> pages(at.index.size() / kIndexPage);
  for (std::size_t p = 0; p < pages.size(); p++)
    pages[p] = ChunkChecksum(p, static_cast<const std::uint8_t*>(static_cast<const void*>(&at.index[p * kIndexPage])),
                             kIndexPageBytes);
  at.header.checksum = HeaderChecksum(at.header, pages);
  errno = 0;
  const auto page_bytes = static_cast<off_t>(pages.size() * sizeof(std::uint64_t));
  const bool written = lseek(at.file.fd, 0, SEEK_SET) == 0 && WriteAll(at.file.fd, &at.header, sizeof at.header) &&
                       WriteAll(at.file.fd, pages.data(), static_cast<std::size_t>(page_bytes)) &&
                       WriteAll(at.file.fd, at.index.data(), at.index.size() * sizeof(std::uint64_t)) &&
                       fsync(at.file.fd) == 0;
  if (!written) {
    Outcome failed = WriteFailed(at);
    writing_.reset();
    return failed;
  }
  return Done{};
}

Outcome TableWriter::Place() {
  std::unique_ptr<Writing> writing = std::move(writing_);
  Writing& at = *writing;
  // Writes the file nameless in its folder, syncs it, and only then puts it
  // at path (study/internal/place.h): a reader sees the old file or the new
  // one, and nothing that came there meanwhile is replaced.
  if (Outcome placed = PlacePending(at.file, at.path, at.standing); !placed) {
    // Another run of the program may have put the same table there first:
    // then nothing is lost, and nothing need be said.
    if (placed.code() == FaultCode::kTakenMeanwhile && SameHeader(at.path, at.header)) return Done{};
    return placed;
  }
  // The new name is durable once the folder is synced.
  const int dir =
      open(Folder(at.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Done{};
}

Outcome SaveTable(const std::string& path, Shape shape, CellsOfTable kept, const std::uint8_t* distances,
                  const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels) {
  return SaveTable(path, TableOf::Patterns(shape), kept, distances, count, level_size, levels);
}

Outcome SaveTable(const std::string& path, const TableOf& of, CellsOfTable kept, const std::uint8_t* distances,
                  const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels) {
  TableWriter writer;
  if (Outcome begun = writer.Begin(path, of, kept, count, level_size, levels); !begun) return begun;
  const std::uint64_t bytes = CellBytesOfRanks(static_cast<std::uint64_t>(of.ranks), kept.bits);
  if (Outcome appended = writer.Append(distances, static_cast<std::size_t>(bytes)); !appended) return appended;
  return writer.Finish();
}

}  // namespace solver
