#include "study/internal/place.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace solver {

namespace {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

Outcome FailedWith(int error) { return Failure{std::strerror(error)}; }

// A name beside path that nothing has: the path and six characters, drawn
// from the clock and the process (no random device, which may fail).
std::string NameBeside(const std::string& path, unsigned attempt) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  auto x = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x ^= (static_cast<std::uint64_t>(getpid()) << 32) ^ (attempt * 0x9e3779b97f4a7c15ULL);
  std::string name = path + ".";
  for (int i = 0; i < 6; i++) {
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    name += kLetters[(x * 0x2545f4914f6cdd1dULL >> 58) % (sizeof kLetters - 1)];
  }
  return name;
}

// Gives a nameless file the name `name`; false with errno if it cannot.
bool LinkNameless(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
#ifdef AT_EMPTY_PATH
  // Without /proc; as root, or with the right to search every folder.
  return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
#else
  return false;
#endif
}

// Gives the pending file a name beside path where it has none.
bool NamePending(PendingFile& file, const std::string& path) {
  if (!file.temporary.empty()) return true;
  for (unsigned attempt = 0; attempt < 100; attempt++) {
    const std::string name = NameBeside(path, attempt);
    if (LinkNameless(file.fd, name)) {
      file.temporary = name;
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool SameFile(const std::string& name, const FileIdentity& standing) {
  struct stat info {};
  return lstat(name.c_str(), &info) == 0 && info.st_dev == standing.device && info.st_ino == standing.inode;
}

// Where nothing stood: the path, only if it is still free.
Outcome PlaceWhereFree(PendingFile& file, const std::string& path) {
  if (file.temporary.empty()) {
    if (LinkNameless(file.fd, path)) return Done{};
    return errno == EEXIST ? Outcome{TakenMeanwhile()} : FailedWith(errno);
  }
  if (link(file.temporary.c_str(), path.c_str()) == 0) return Done{};
  if (errno == EEXIST) return TakenMeanwhile();
#ifdef RENAME_NOREPLACE
  // A file system without hard links may still rename without replacing.
  if (renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
    file.temporary.clear();
    return Done{};
  }
  if (errno == EEXIST) return TakenMeanwhile();
#endif
  return FailedWith(errno);
}

// Where the program's own file stood: in place of that very file.
Outcome PlaceInstead(PendingFile& file, const std::string& path, const FileIdentity& standing) {
  if (!NamePending(file, path)) return FailedWith(errno);
#ifdef RENAME_EXCHANGE
  if (renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    // The temporary name now holds what stood at the path.
    if (SameFile(file.temporary, standing)) return Done{};
    renameat2(AT_FDCWD, file.temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    return TakenMeanwhile();
  }
  if (errno == ENOENT) return TakenMeanwhile();  // the file was removed meanwhile
  if (errno != EINVAL && errno != ENOSYS) return FailedWith(errno);
#endif
  // A file system that cannot exchange: checked last thing before the
  // rename, which leaves the narrowest gap it can.
  if (!SameFile(path, standing)) return TakenMeanwhile();
  if (rename(file.temporary.c_str(), path.c_str()) != 0) return FailedWith(errno);
  file.temporary.clear();
  return Done{};
}

}  // namespace

Outcome OpenPending(const std::string& path, PendingFile& file) {
  file = PendingFile{};
#ifdef O_TMPFILE
  const std::string folder = FolderOf(path);
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg): open's mode
  file.fd = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (file.fd >= 0) {
    if (fchmod(file.fd, 0644) == 0) return Done{};
    const int error = errno;
    DropPending(file);
    return FailedWith(error);
  }
  // Only a file system that cannot make nameless files goes on to a name.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return FailedWith(errno);
#endif
  std::string name = path + ".XXXXXX";
  file.fd = mkstemp(name.data());
  if (file.fd < 0) return FailedWith(errno);
  file.temporary = name;
  // mkstemp makes it private; the table is for every reader.
  if (fchmod(file.fd, 0644) != 0) {
    const int error = errno;
    DropPending(file);
    return FailedWith(error);
  }
  return Done{};
}

Outcome PlacePending(PendingFile& file, const std::string& path, const FileIdentity& standing) {
  Outcome placed = standing.present ? PlaceInstead(file, path, standing) : PlaceWhereFree(file, path);
  DropPending(file);
  return placed;
}

void DropPending(PendingFile& file) {
  if (file.fd >= 0) close(file.fd);
  if (!file.temporary.empty()) unlink(file.temporary.c_str());
  file = PendingFile{};
}

}  // namespace solver
