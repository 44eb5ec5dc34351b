/*
 * Lists the kept table files, one tab-separated line each, or removes them under --clear. RunCache
 * takes the files from KeptFiles, and KeptLine describes each from its kind, with PiecesPlaced
 * writing a search database's pieces as runs. Under --clear a file's line is printed only once it
 * has been removed, so the output tells what is gone.
 */
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "command/run.h"
#include "console/console.h"
#include "study/cache.h"

namespace solver {

namespace {

// The pieces a database places, in runs: "2-7 14-19".
std::string PiecesPlaced(std::uint32_t placed) {
  std::string text;
  for (int piece = 1; piece <= 32; piece++) {
    if (!(placed >> (piece - 1) & 1U)) continue;
    // Bit piece - 1 stands for piece, so bit last asks about piece last + 1: bits 1 to 6 set carry
    // last from 2 to 7, giving "2-7".
    int last = piece;
    while (last < 32 && (placed >> last & 1U)) last++;
    if (!text.empty()) text += ' ';
    text += std::to_string(piece);
    if (last > piece) text += '-' + std::to_string(last);
    piece = last;
  }
  return text;
}

// A kept file's line: its shape, what it is, its bytes and its path.
std::string KeptLine(const KeptFile& file) {
  const TableFileKind& kind = file.kind;
  std::string line;
  if (!kind.named)
    line = "?\ta table file cut short";
  else if (kind.placed == 0)
    line = std::to_string(kind.pieces) + "/" + std::to_string(kind.window) + "\ttable";
  else
    line = std::to_string(kind.pieces) + "/" + std::to_string(kind.window) + "\tsearch database of pieces " +
           PiecesPlaced(kind.placed) + (kind.cell_bits == 4 ? ", whole distances" : "");
  return line + "\t" + std::to_string(kind.bytes) + "\t" + file.path + "\n";
}

}  // namespace

int RunCache(const Arguments& args, Console& console) {
  const Result<std::vector<KeptFile>> kept = KeptFiles();
  if (!kept) {
    Complain(console.err, kept.why());
    return 1;
  }
  const bool clear = args.Has("--clear");
  int status = 0;
  for (const KeptFile& file : *kept) {
    if (clear) {
      if (const Outcome removed = RemoveKept(file); !removed) {
        Complain(console.err, removed.why());
        // One failure does not stop the rest.
        status = 1;
        continue;
      }
    }
    console.out << KeptLine(file);
  }
  console.out.flush();
  if (!console.out) return 1;
  return status;
}

}  // namespace solver
