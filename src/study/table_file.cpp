#include "study/table_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <numeric>

#include "levels/distances.h"

#ifdef SOLVER_HAS_XXHASH
#include <xxhash.h>
#endif

namespace solver {

namespace {

constexpr char kMagic[8] = {'S', 'O', 'L', 'V', 'E', 'R', 'D', 'T'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kByteOrder = 0x01020304;  // as this machine writes it
constexpr const char* kFileName = "distances-1";

struct Header {
  char magic[8];
  std::uint32_t version;
  std::uint32_t byte_order;
  std::uint32_t pieces;      // 12
  std::uint32_t move_width;  // 6: a move reverses this many positions
  std::uint32_t levels;      // 15
  std::uint32_t reserved;
  std::uint64_t ranks;  // 11!
  std::uint64_t level_size[kLevels + 1];
  std::uint64_t body_bytes;  // the distances that follow
  std::uint64_t checksum;    // XXH3 of the header, with this field 0, and the body
};
static_assert(sizeof(Header) == 184, "the header has no padding");

constexpr std::size_t kFileBytes = sizeof(Header) + kDistanceBytes;

#ifdef SOLVER_HAS_XXHASH
constexpr bool kFiles = true;

std::uint64_t Checksum(Header header, const std::uint8_t* body) {
  header.checksum = 0;
  XXH3_state_t* state = XXH3_createState();
  XXH3_64bits_reset(state);
  XXH3_64bits_update(state, &header, sizeof header);
  XXH3_64bits_update(state, body, kDistanceBytes);
  const std::uint64_t sum = XXH3_64bits_digest(state);
  XXH3_freeState(state);
  return sum;
}
#else
// Built without xxHash: no file is read or written.
constexpr bool kFiles = false;
std::uint64_t Checksum(const Header& /*header*/, const std::uint8_t* /*body*/) { return 0; }
#endif
constexpr const char* kNoFiles = "this build keeps no table files (it was made without xxHash)";

// Why the header is not one of this program's for this puzzle, or "".
std::string HeaderFault(const Header& h) {
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0) return "not a table file of this program";
  if (h.version != kVersion) return "format version " + std::to_string(h.version) + ", not 1";
  if (h.byte_order != kByteOrder) return "written with another byte order";
  if (h.pieces != kPositions || h.move_width != 6 || h.levels != kLevels)
    return "made for another puzzle (" + std::to_string(h.pieces) + " pieces, moves of " +
           std::to_string(h.move_width) + ")";
  if (h.ranks != kRanks || h.body_bytes != kDistanceBytes) return "made for another number of patterns";
  const std::uint64_t sum = std::accumulate(std::begin(h.level_size), std::end(h.level_size), std::uint64_t{0});
  if (sum != kRanks || h.level_size[0] != 1) return "its level sizes do not add up to all patterns";
  return "";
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

std::string DefaultTablePath() {
  if (!kFiles) return "";
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache && cache[0] == '/') return std::string(cache) + "/solver/" + kFileName;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.cache/solver/" + kFileName;
  return "";
}

MappedTable::~MappedTable() {
  if (map_) munmap(map_, bytes_);
}

bool MappedTable::Load(const std::string& path, std::string& why) {
  why.clear();
  if (!kFiles) return false;                                // as if missing: the write tells why there is none
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  if (fd < 0) {
    if (errno != ENOENT) why = std::strerror(errno);
    return false;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    why = "not a regular file";
    close(fd);
    return false;
  }
  const auto size = static_cast<std::size_t>(info.st_size);
  if (size != kFileBytes) {
    why = std::to_string(size) + " bytes, not " + std::to_string(kFileBytes);
    close(fd);
    return false;
  }
  // Populated at once: the checksum reads every page anyway.
  void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED | MAP_POPULATE, fd, 0);
  close(fd);
  if (map == MAP_FAILED) {
    why = std::strerror(errno);
    return false;
  }
  Header header{};
  std::memcpy(&header, map, sizeof header);
  const auto* body = static_cast<const std::uint8_t*>(map) + sizeof header;
  why = HeaderFault(header);
  if (why.empty() && Checksum(header, body) != header.checksum) why = "its checksum does not match";
  if (!why.empty()) {
    munmap(map, size);
    return false;
  }
  map_ = map;
  bytes_ = size;
  distances_ = body;
  for (int d = 0; d <= kLevels; d++) level_size_[d] = static_cast<int>(header.level_size[d]);
  return true;
}

bool SaveTable(const std::string& path, const std::uint8_t* distances, const int* level_size, std::string& why) {
  if (!kFiles) {
    why = kNoFiles;
    return false;
  }
  Header header{};
  std::memcpy(header.magic, kMagic, sizeof kMagic);
  header.version = kVersion;
  header.byte_order = kByteOrder;
  header.pieces = kPositions;
  header.move_width = 6;
  header.levels = kLevels;
  header.ranks = kRanks;
  for (int d = 0; d <= kLevels; d++) header.level_size[d] = static_cast<std::uint64_t>(level_size[d]);
  header.body_bytes = kDistanceBytes;
  header.checksum = Checksum(header, distances);

  const std::string folder = Folder(path);
  if (!MakeFolders(folder)) {
    why = std::strerror(errno);
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = mkstemp(temporary.data());
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  // mkstemp makes it private; the table is for every reader.
  errno = 0;
  bool written = fchmod(fd, 0644) == 0 && WriteAll(fd, &header, sizeof header) &&
                 WriteAll(fd, distances, kDistanceBytes) && fsync(fd) == 0;
  if (!written) why = std::strerror(errno == 0 ? EIO : errno);
  if (close(fd) != 0 && written) {
    written = false;
    why = std::strerror(errno);
  }
  if (written && rename(temporary.c_str(), path.c_str()) != 0) {
    written = false;
    why = std::strerror(errno);
  }
  if (!written) {
    unlink(temporary.c_str());
    return false;
  }
  // The rename itself is durable once the folder is synced.
  const int dir =
      open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);  // NOLINT(cppcoreguidelines-pro-type-vararg)
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

}  // namespace solver
