#include "study/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <numeric>
#include <vector>

#include "levels/distance_table.h"

#include "study/checksum.h"
#include "study/internal/place.h"

namespace solver {

namespace {

constexpr char kMagic[8] = {'S', 'O', 'L', 'V', 'E', 'R', 'D', 'T'};
constexpr std::uint32_t kVersion = 2;
constexpr std::uint32_t kByteOrder = 0x01020304;  // as this machine writes it

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byte_order;
  std::uint32_t pieces;      // 12 for the classic shape
  std::uint32_t move_width;  // 6 for it: a move reverses this many positions
  std::uint32_t levels;      // the deepest level: 15 for it
  std::uint32_t cell_bits;   // 4 for it, 8 or 2 for every other shape
  std::uint64_t ranks;       // (pieces - 1)!
  std::uint64_t level_size[kMostLevels + 1];
  std::uint64_t body_bytes;  // the block counts and the distances that follow
  std::uint64_t checksum;    // XXH3 of the header, with this field 0, and the body
};
static_assert(sizeof(Header) == 1080, "the header has no padding");

// The bytes of the block counts of a table of that many levels.
std::uint64_t CountBytes(Shape shape, CellsOfTable kept, std::uint64_t levels) {
  return static_cast<std::uint64_t>(kept.Blocks(shape)) * (levels + 1) * sizeof(std::uint32_t);
}
std::uint64_t BodyBytes(Shape shape, CellsOfTable kept, std::uint64_t levels) {
  return CountBytes(shape, kept, levels) + CellBytes(shape, kept.bits);
}

#ifdef SOLVER_HAS_XXHASH
constexpr bool kFiles = true;

// Of the header, with its checksum 0, and the body: the block counts, then
// the distances.
std::uint64_t Checksum(Header header, const std::vector<std::uint32_t>& count, const std::uint8_t* distances) {
  header.checksum = 0;
  const std::size_t count_bytes = count.size() * sizeof(std::uint32_t);
  const auto body_bytes = static_cast<std::size_t>(header.body_bytes);
  if (count.empty()) return solver::Checksum(&header, sizeof header, distances, body_bytes);
  // May throw std::bad_alloc.
  std::vector<std::uint8_t> head(sizeof header + count_bytes);
  std::memcpy(head.data(), &header, sizeof header);
  std::memcpy(head.data() + sizeof header, count.data(), count_bytes);
  return solver::Checksum(head.data(), head.size(), distances, body_bytes - count_bytes);
}
#else
// Built without xxHash: no file is read or written.
constexpr bool kFiles = false;
std::uint64_t Checksum(const Header& /*header*/, const std::vector<std::uint32_t>& /*count*/,
                       const std::uint8_t* /*distances*/) {
  return 0;
}
#endif
constexpr const char* kNoFiles = "this build keeps no table files (it was made without xxHash)";

// Whether a header that begins with the magic is one of this program's for
// this shape; else the first field that is wrong, by name.
Outcome CheckHeader(const Header& h, Shape shape, CellsOfTable kept) {
  auto wrong = [](const char* before, std::uint64_t is, const char* unit, std::uint64_t should) {
    return Failure{before + std::to_string(is) + unit + ", not " + std::to_string(should)};
  };
  const auto ranks = static_cast<std::uint64_t>(RanksOf(shape));
  if (h.version != kVersion) return wrong("format version ", h.version, "", kVersion);
  if (h.byte_order != kByteOrder) return Failure{"written with another byte order"};
  if (h.pieces != static_cast<std::uint32_t>(shape.pieces))
    return wrong("made for ", h.pieces, " pieces", static_cast<std::uint64_t>(shape.pieces));
  if (h.move_width != static_cast<std::uint32_t>(shape.window))
    return wrong("made for moves of ", h.move_width, "", static_cast<std::uint64_t>(shape.window));
  // Every classic pattern is reached within exactly 15 moves; another
  // shape's depth is what its build found, within what a cell and a move
  // string hold.
  if (shape == kClassic && h.levels != kLevels) return wrong("made for ", h.levels, " levels", kLevels);
  if (h.levels > kMostLevels) return wrong("made for ", h.levels, " levels", kMostLevels);
  const auto bits = static_cast<std::uint32_t>(kept.bits);
  if (h.cell_bits != bits) return wrong("cells of ", h.cell_bits, " bits", bits);
  if (h.ranks != ranks) return wrong("made for ", h.ranks, " patterns", ranks);
  if (h.body_bytes != BodyBytes(shape, kept, h.levels))
    return wrong("a body of ", h.body_bytes, " bytes", BodyBytes(shape, kept, h.levels));
  const std::uint64_t sum = std::accumulate(std::begin(h.level_size), std::end(h.level_size), std::uint64_t{0});
  bool beyond = false;  // a level past the deepest holds something
  for (std::uint32_t d = h.levels + 1; d <= kMostLevels; d++) beyond = beyond || h.level_size[d] != 0;
  // Each level within the patterns, so that their sum cannot wrap around.
  const bool too_large =
      std::any_of(std::begin(h.level_size), std::end(h.level_size), [&](std::uint64_t size) { return size > ranks; });
  if (h.level_size[0] != 1 || beyond || too_large || sum > ranks || (shape == kClassic && sum != ranks))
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

// Whether two-bit cells and the block counts agree with each other and with
// the level sizes: in every block, the cells of each residue are as many as
// the counts of the levels of that residue, and each level's counts add up
// to its size. Rank 0 is solved and the cells past the last rank hold 0.
bool PairsAgree(const Header& h, Shape shape, CellsOfTable kept, const std::vector<std::uint32_t>& count,
                const std::uint8_t* cells) {
  const auto ranks = static_cast<std::int64_t>(h.ranks);
  const auto blocks = static_cast<std::size_t>(kept.Blocks(shape));
  const std::int64_t block = kept.block_ranks;
  if ((cells[0] & 3) != 1) return false;
  const auto padded = static_cast<std::int64_t>(CellBytes(shape, 2) * 4);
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
      by_counts[(d % 3) + 1] += n;
      by_counts[0] -= n;
      in_level[d] += n;
    }
    if (!std::equal(of_value, of_value + 4, by_counts)) return false;
  }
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

namespace {

// The checks of a regular file of size bytes whose first head bytes are in
// header; the body is read into count and distances once the header is
// sound.
TableLoad Check(int fd, const Header& header, std::size_t head, std::size_t size, Shape shape, CellsOfTable kept,
                std::uint8_t* distances, std::vector<std::uint32_t>& count) {
  if (head < sizeof kMagic || std::memcmp(header.magic, kMagic, sizeof kMagic) != 0)
    return {TableFound::Foreign, "not a table file of this program"};
  // A whole header names the shape it was made for before the size says
  // anything; without one, the size is what the shortest table would take.
  const bool whole = head == sizeof header;
  if (whole)
    if (const Outcome sound = CheckHeader(header, shape, kept); !sound) return {TableFound::Damaged, sound.why()};
  const std::uint64_t file_bytes = sizeof header + BodyBytes(shape, kept, whole ? header.levels : 0);
  if (std::uint64_t{size} != file_bytes)
    return {TableFound::Damaged, std::to_string(size) + " bytes, not " + std::to_string(file_bytes)};
  count.assign(static_cast<std::size_t>(CountBytes(shape, kept, header.levels) / sizeof(std::uint32_t)), 0);
  const std::size_t count_bytes = count.size() * sizeof(std::uint32_t);
  const std::size_t cell_bytes = CellBytes(shape, kept.bits);
  if (ReadAt(fd, count.data(), count_bytes, sizeof header) != count_bytes ||
      ReadAt(fd, distances, cell_bytes, static_cast<off_t>(sizeof header + count_bytes)) != cell_bytes)
    return {TableFound::Damaged, "it was cut short while it was read"};
  if (Checksum(header, count, distances) != header.checksum)
    return {TableFound::Damaged, "its checksum does not match"};
  // Four bits hold no more than the classic shape's 15 levels.
  const bool agree = kept.bits == 8   ? BytesAgree(header, distances)
                     : kept.bits == 2 ? PairsAgree(header, shape, kept, count, distances)
                                      : true;
  if (!agree) return {TableFound::Damaged, "its distances do not agree with its level sizes"};
  return {TableFound::Loaded, ""};
}

}  // namespace

TableLoad LoadTable(const std::string& path, Shape shape, CellsOfTable kept, std::uint8_t* distances,
                    std::vector<std::uint32_t>& count, std::int64_t* level_size, int& levels) {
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
  const int fd = OpenToRead(path, 0);
  if (fd < 0) {
    if (linked && errno == ENOENT) return {TableFound::Foreign, "a symbolic link to nothing"};
    return {TableFound::Foreign, std::strerror(errno)};
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return {TableFound::Foreign, KindOf(info.st_mode)};
  }
  // The header and the body are read into this process's memory and checked
  // there: what another process does to the file later changes nothing.
  Header header{};
  const std::size_t head = ReadAt(fd, &header, sizeof header, 0);
  TableLoad load = Check(fd, header, head, static_cast<std::size_t>(info.st_size), shape, kept, distances, count);
  close(fd);
  if (load.found == TableFound::Loaded) {
    levels = static_cast<int>(header.levels);
    for (int d = 0; d <= kMostLevels; d++) level_size[d] = static_cast<std::int64_t>(header.level_size[d]);
  }
  // A damaged table behind a link is the link's owner's to replace.
  if (linked && load.found == TableFound::Damaged) load = {TableFound::Foreign, load.why + ", behind a symbolic link"};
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

// Writes the file nameless in its folder, syncs it, and only then puts it
// at path (study/internal/place.h): a reader sees the old file or the new
// one, and nothing that came there meanwhile is replaced.
Outcome WriteTable(const std::string& path, const Header& header, const std::vector<std::uint32_t>& count,
                   const std::uint8_t* distances, std::size_t bytes, const FileIdentity& standing) {
  const std::string folder = Folder(path);
  if (!MakeFolders(folder)) return Failure{std::strerror(errno)};
  PendingFile file;
  if (Outcome opened = OpenPending(path, file); !opened) return opened;
  errno = 0;
  const bool written = WriteAll(file.fd, &header, sizeof header) &&
                       WriteAll(file.fd, count.data(), count.size() * sizeof(std::uint32_t)) &&
                       WriteAll(file.fd, distances, bytes) && fsync(file.fd) == 0;
  if (!written) {
    const std::string why = std::strerror(errno == 0 ? EIO : errno);
    DropPending(file);
    return Failure{why};
  }
  if (Outcome placed = PlacePending(file, path, standing); !placed) {
    // Another run of the program may have put the same table there first:
    // then nothing is lost, and nothing need be said.
    if (placed.why() == kTakenMeanwhile && SameHeader(path, header)) return Done{};
    return placed;
  }
  // The new name is durable once the folder is synced.
  const int dir =
      open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return Done{};
}

}  // namespace

Outcome SaveTable(const std::string& path, Shape shape, CellsOfTable kept, const std::uint8_t* distances,
                  const std::vector<std::uint32_t>& count, const std::int64_t* level_size, int levels) {
  if (!kFiles) return Failure{kNoFiles};
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.byte_order = kByteOrder;
  header.pieces = static_cast<std::uint32_t>(shape.pieces);
  header.move_width = static_cast<std::uint32_t>(shape.window);
  header.levels = static_cast<std::uint32_t>(levels);
  header.cell_bits = static_cast<std::uint32_t>(kept.bits);
  header.ranks = static_cast<std::uint64_t>(RanksOf(shape));
  for (int d = 0; d <= levels; d++) header.level_size[d] = static_cast<std::uint64_t>(level_size[d]);
  header.body_bytes = BodyBytes(shape, kept, header.levels);
  assert(count.size() * sizeof(std::uint32_t) == CountBytes(shape, kept, header.levels));
  try {
    header.checksum = Checksum(header, count, distances);
  } catch (const std::bad_alloc&) {
    return Failure{std::strerror(ENOMEM)};
  }
  // What is at the path may have come since it was read.
  FileIdentity standing;
  if (Outcome replaceable = Replaceable(path, standing); !replaceable) return replaceable;
  return WriteTable(path, header, count, distances, CellBytes(shape, kept.bits), standing);
}

}  // namespace solver
