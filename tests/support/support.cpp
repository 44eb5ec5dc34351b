/*
 * Obtains tables, then seeds them; destruction releases them.
 */
#include "support.h"

#include <new>

namespace solver {

SeededTables::SeededTables() {
  // A throw here means the destructor won't run.
  if (!ObtainTables(tables)) throw std::bad_alloc();
  Seed(tables, kSolved.data());
}

SeededTables::~SeededTables() { ReleaseTables(tables); }

}  // namespace solver
