#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

#include "levels/count.h"

// One layer of a count of shortest strings: the patterns at one distance
// that the strings pass through, each with the number of strings that reach
// it, in an open-addressed table of plain slots (linear probing, -1 for an
// empty slot; a rank and its count share a slot, two slots a cache line).
// Its room is fixed when it is made, from a bound on how many patterns it
// can hold, so that it never grows: a count holds two layers, the one it
// walks and the one it fills, and nothing else.

namespace solver {

class CountLayer {
 public:
  // The bytes a layer for at most `most` patterns takes.
  static std::uint64_t BytesFor(std::uint64_t most) { return SlotsFor(most) * kSlotBytes; }

  // Room for at most `most` patterns; throws std::bad_alloc where there is
  // none.
  explicit CountLayer(std::uint64_t most) : slots_(static_cast<std::size_t>(SlotsFor(most))) {
    slot_.reset(static_cast<Slot*>(std::malloc(slots_ * sizeof(Slot))));
    if (!slot_) throw std::bad_alloc();
    std::uninitialized_fill_n(slot_.get(), slots_, Slot{});
  }

  // Asks for the slot where rank r's probe starts, ahead of its Add.
  void Prefetch(std::int64_t r) const { __builtin_prefetch(&slot_[SlotOf(r)]); }

  // Adds paths to rank r's count, r taking a slot if it has none: at most
  // the patterns it was made for.
  void Add(std::int64_t r, const PathCount& paths) {
    std::size_t i = SlotOf(r);
    while (slot_[i].rank != kEmpty && slot_[i].rank != r) i = i + 1 == slots_ ? 0 : i + 1;
    if (slot_[i].rank == kEmpty) {
      held_++;
      assert(held_ < slots_);  // a slot stays empty, which ends every probe
      slot_[i].rank = r;
    }
    slot_[i].count += paths;
  }

  // The patterns held.
  std::size_t held() const { return held_; }
  std::size_t slots() const { return slots_; }
  bool Holds(std::size_t i) const { return slot_[i].rank != kEmpty; }
  std::int64_t RankAt(std::size_t i) const { return slot_[i].rank; }
  const PathCount& CountAt(std::size_t i) const { return slot_[i].count; }

 private:
  static constexpr std::int64_t kEmpty = -1;
  struct Slot {
    std::int64_t rank = kEmpty;
    PathCount count;
  };
  static constexpr std::uint64_t kSlotBytes = sizeof(Slot);
  // A fifth of the slots stay empty, so that a probe ends soon.
  static std::uint64_t SlotsFor(std::uint64_t most) { return most + most / 4 + 1; }
  // Ranks of one layer cluster, so they are spread by a multiplicative hash
  // onto the slots: the high half of the mixed rank times the slots.
  std::size_t SlotOf(std::int64_t r) const {
    __extension__ using Wide = unsigned __int128;
    const std::uint64_t mixed = static_cast<std::uint64_t>(r) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>((static_cast<Wide>(mixed) * slots_) >> 64);
  }

  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::size_t slots_;
  std::size_t held_ = 0;
  std::unique_ptr<Slot[], Free> slot_;
};

}  // namespace solver
