#include "support.h"

#include <new>

SeededTables::SeededTables() {
  if (!ObtainTables(tables)) throw std::bad_alloc();
  Seed(tables, kSolved.data());
}

SeededTables::~SeededTables() { ReleaseTables(tables); }
