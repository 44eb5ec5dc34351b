#include "study/cache.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <tuple>
#include <utility>

#include "pattern/shape.h"

namespace solver {

std::string CacheFolder() {
  const std::string path = DefaultTablePath(kClassic);
  if (path.empty()) return "";
  return path.substr(0, path.size() - TableFileName(kClassic).size() - 1);
}

namespace {

// Every name the program gives a file in the folder begins so: a table,
// distances-N-W; a database, distances-N-W.placed-...; a temporary one,
// either with a suffix of its own.
constexpr char kNamePrefix[] = "distances-";

struct CloseFolder {
  void operator()(DIR* folder) const { closedir(folder); }
};

}  // namespace

Result<std::vector<KeptFile>> KeptFiles() {
  std::vector<KeptFile> kept;
  const std::string folder = CacheFolder();
  if (folder.empty()) return kept;
  const std::unique_ptr<DIR, CloseFolder> listing(opendir(folder.c_str()));
  if (!listing) {
    if (errno == ENOENT) return kept;
    return Failure{"cannot read the cache folder " + folder + ": " + std::strerror(errno)};
  }
  errno = 0;
  while (const dirent* entry = readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name.rfind(kNamePrefix, 0) != 0) continue;
    std::string path = folder;
    path.append("/").append(name);
    const TableFileKind kind = PeekTableFile(path);
    if (kind.ours) kept.push_back({std::move(path), kind});
    errno = 0;
  }
  if (errno != 0) return Failure{"cannot read the cache folder " + folder + ": " + std::strerror(errno)};
  // By shape, its table first, then its databases by the first piece they
  // place; the files cut short last.
  auto order = [](const KeptFile& file) {
    const TableFileKind& kind = file.kind;
    return std::make_tuple(!kind.named, kind.pieces, kind.window, kind.placed & (~kind.placed + 1), file.path);
  };
  std::sort(kept.begin(), kept.end(), [&](const KeptFile& a, const KeptFile& b) { return order(a) < order(b); });
  return kept;
}

Outcome RemoveKept(const KeptFile& file) {
  // The file listed, not one that came to its path since.
  const TableFileKind now = PeekTableFile(file.path);
  if (!now.ours || now.device != file.kind.device || now.inode != file.kind.inode)
    return Failure{"cannot remove " + file.path + ": another file came there, left as it is"};
  if (unlink(file.path.c_str()) != 0) return Failure{"cannot remove " + file.path + ": " + std::strerror(errno)};
  return Done{};
}

}  // namespace solver
