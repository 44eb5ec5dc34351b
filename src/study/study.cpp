/*
 * Forwards a study's starts, settings and counts to the one TableStore it owns, and picks which
 * table file a shape uses. A compact start turns the choice into a path and hands it on; the full
 * tables instead take Start, then BuildLevel until complete() holds. ReadOnDemand and the BuildOn
 * settings act on later starts, so they are called before the start they are meant for.
 */
#include "study/study.h"

#include <unistd.h>

#include <cstdlib>

#include "study/store.h"
#include "study/table_file.h"

// A study's starts and settings, which its store carries out. The answers
// are in answers.cpp.

namespace solver {

// Blocks held with this deleter must come from malloc or its kin, not from new[].
void LevelIndex::Free::operator()(void* block) const { std::free(block); }

// A named file wins even when no_cache is set too.
std::string ChosenTablePath(Shape shape, const TableChoice& choice) {
  if (choice.named) return choice.path;
  return choice.no_cache ? "" : DefaultTablePath(shape);
}

// F_OK tests existence alone, so a file that is there but cannot be read still counts as kept.
bool TableKept(Shape shape, const TableChoice& choice) {
  const std::string path = ChosenTablePath(shape, choice);
  return !path.empty() && access(path.c_str(), F_OK) == 0;
}

Study::Study() : store_(std::make_unique<TableStore>()) {}

// Defined here, where TableStore is a complete type, as unique_ptr needs to delete it.
Study::~Study() = default;

Outcome Study::Start() { return store_->Start(); }

Outcome Study::StartComplete() {
  Outcome started = Start();
  if (started) BuildAll();
  return started;
}

// The choice's on_demand replaces whatever an earlier ReadOnDemand call set, and stays for later
// starts.
Outcome Study::StartCompact(Shape shape, const TableChoice& choice, TableReport& report, const OnBuildStep& on_step) {
  store_->ReadOnDemand(choice.on_demand);
  return StartCompactAt(shape, ChosenTablePath(shape, choice), report, on_step);
}

Outcome Study::StartCompactAt(Shape shape, const std::string& path, TableReport& report, const OnBuildStep& on_step,
                              int cell_bits) {
  return store_->StartCompactAt(shape, path, report, on_step, cell_bits);
}

Shape Study::shape() const { return store_->shape(); }
void Study::ReadOnDemand(bool on_demand) { store_->ReadOnDemand(on_demand); }
void Study::OnNote(std::function<void(const std::string& note)> note) { store_->OnNote(std::move(note)); }
std::int64_t Study::chunks_read() const { return store_->chunks_read(); }
void Study::HoldAtMost(std::int64_t bytes) { store_->HoldAtMost(bytes); }
std::int64_t Study::chunk_bytes_held() const { return store_->chunk_bytes_held(); }
void Study::BuildOnCellsAlone(bool alone) { store_->BuildOnCellsAlone(alone); }
void Study::BuildOnMirrorClasses(bool mirror) { store_->BuildOnMirrorClasses(mirror); }

Study::Answering::Answering(const Study& study) : reading_(study.store_->Reading()) {}

int Study::next_level() const { return store_->next_level(); }
bool Study::complete() const { return store_->complete(); }

std::int64_t Study::BuildLevel(const std::function<void()>& on_chunk) { return store_->BuildLevel(on_chunk); }

// Does nothing if the table is already complete.
void Study::BuildAll() {
  while (!complete()) BuildLevel();
}

std::int64_t Study::level_size(int d) const { return store_->level_size(d); }
int Study::levels() const { return store_->levels(); }
long long Study::reachable() const { return store_->reachable(); }
bool Study::every_rank_reached() const { return reachable() == RanksOf(shape()); }

}  // namespace solver
