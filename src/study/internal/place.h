#pragma once

#include <sys/types.h>

#include <string>

#include "pattern/result.h"

// Putting a table file in place without replacing anything the program did
// not write. The file is written nameless in the folder of its path
// (O_TMPFILE), so that a write killed at any moment leaves nothing behind,
// and takes the path only at the end:
//
// - where nothing stood at the path, only if it is still free (a link,
//   which fails rather than replaces);
// - where the program's own table stood (a damaged one, or one of another
//   index), only in place of that very file: the two are exchanged at once
//   and, if the file that came out is not the one that was checked, they
//   are exchanged back.
//
// Where the file system cannot make a nameless file, it has a name, the
// path and six random characters, until it is put in place or dropped.

namespace solver {

// Which file stood at a path when it was checked: its device and inode.
struct FileIdentity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// A file being written for a path.
struct PendingFile {
  int fd = -1;
  std::string temporary;  // its name, while it has one
};

// Opens a file to write for path, in path's folder (which must be there).
Outcome OpenPending(const std::string& path, PendingFile& file);

// Puts the written and synced file at path, in place of `standing` or where
// nothing stands, as above; closes it either way, and leaves no name of it
// but path. Fails, leaving what stands there as it is, if path was taken
// meanwhile, or holds another file than the one checked.
Outcome PlacePending(PendingFile& file, const std::string& path, const FileIdentity& standing);

// Closes the file and removes any name it has.
void DropPending(PendingFile& file);

// What a path whose file changed meanwhile says: the file there is left.
inline Failure TakenMeanwhile() {
  return Failure{"another file came there meanwhile, left as it is", FaultCode::kTakenMeanwhile};
}

}  // namespace solver
