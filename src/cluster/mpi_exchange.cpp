/*
 * Trades lists of 64-bit ranks between the processes of a communicator and reduces numbers over
 * them. Both kinds of trade fill send_counts_, let StartReceiving swap the counts and post the
 * receives, then post their sends and wait on receives and sends together in requests_. These
 * buffers are members reused by each trade, so one trade must end before the next starts. Trades
 * and reductions are collective: every process has to make the same calls in the same order.
 */
#include "cluster/mpi_exchange.h"

#include <cstddef>
#include <numeric>

namespace solver {

MpiExchange::MpiExchange(MPI_Comm comm) : comm_(comm) {
  MPI_Comm_size(comm_, &parts_);
  MPI_Comm_rank(comm_, &part_);
  // MPI orders its thread levels, so MPI_THREAD_MULTIPLE passes the test below as well.
  int provided = MPI_THREAD_SINGLE;
  MPI_Query_thread(&provided);
  aside_ = provided >= MPI_THREAD_SERIALIZED;
  const auto part_count = static_cast<std::size_t>(parts_);
  send_counts_.resize(part_count);
  receive_counts_.resize(part_count);
}

// Needs send_counts_ filled and a list in `in` for each part. It empties requests_, so a caller
// adds its sends only afterwards, and it must not resize the lists of `in` before its wait ends,
// since the receives write straight into them.
void MpiExchange::StartReceiving(std::vector<std::vector<std::int64_t>>& in) {
  const auto part_count = static_cast<std::size_t>(parts_);
  MPI_Alltoall(send_counts_.data(), 1, MPI_INT, receive_counts_.data(), 1, MPI_INT, comm_);
  requests_.clear();
  for (std::size_t p = 0; p < part_count; p++) {
    if (p == static_cast<std::size_t>(part_)) continue;
    in[p].resize(static_cast<std::size_t>(receive_counts_[p]));
    requests_.emplace_back();
    MPI_Irecv(in[p].data(), receive_counts_[p], MPI_INT64_T, static_cast<int>(p), kTradeTag, comm_, &requests_.back());
  }
}

void MpiExchange::Trade(std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) {
  const auto part_count = static_cast<std::size_t>(parts_);
  const auto me = static_cast<std::size_t>(part_);
  // A round's ranks are a few million at most (levels/share.h), so the
  // counts fit MPI's int.
  for (std::size_t p = 0; p < part_count; p++) send_counts_[p] = static_cast<int>(out[p].size());
  // Each part's ranks go from its list and come into its list as they are,
  // with no copy between; this part's own are handed over in place.
  StartReceiving(in);
  for (std::size_t p = 0; p < part_count; p++) {
    if (p == me) continue;
    // Only what goes to other parts counts: with sizes 5, 0 and 2 on part 0, this adds 0 + 2
    // ranks, 16 bytes.
    bytes_sent_ += static_cast<std::int64_t>(out[p].size() * sizeof(std::int64_t));
    requests_.emplace_back();
    MPI_Isend(out[p].data(), send_counts_[p], MPI_INT64_T, static_cast<int>(p), kTradeTag, comm_, &requests_.back());
  }
  MPI_Waitall(static_cast<int>(requests_.size()), requests_.data(), MPI_STATUSES_IGNORE);
  // The swap leaves the former content of in[me] in out[me]; the loop below clears it along with
  // the sent lists.
  in[me].swap(out[me]);
  for (std::vector<std::int64_t>& sent : out) sent.clear();
}

void MpiExchange::TradeLists(std::vector<std::vector<std::vector<std::int64_t>>>& lists,
                             std::vector<std::vector<std::int64_t>>& in) {
  const auto part_count = static_cast<std::size_t>(parts_);
  const auto me = static_cast<std::size_t>(part_);
  for (std::size_t p = 0; p < part_count; p++) {
    const std::size_t count =
        std::accumulate(lists.begin(), lists.end(), std::size_t{0},
                        [p](std::size_t sum, const std::vector<std::vector<std::int64_t>>& of_thread) {
                          return sum + of_thread[p].size();
                        });
    send_counts_[p] = static_cast<int>(count);
  }
  StartReceiving(in);
  // A part's lists go as one message, of a type that takes each where it is.
  for (std::size_t p = 0; p < part_count; p++) {
    if (p == me) continue;
    list_sizes_.clear();
    list_places_.clear();
    for (std::vector<std::vector<std::int64_t>>& of_thread : lists) {
      // If all of a part's lists are empty, the type has no blocks and an empty message still goes
      // out, matching the receive that part has posted.
      if (of_thread[p].empty()) continue;
      list_sizes_.push_back(static_cast<int>(of_thread[p].size()));
      list_places_.emplace_back();
      MPI_Get_address(of_thread[p].data(), &list_places_.back());
    }
    MPI_Datatype lists_type = MPI_DATATYPE_NULL;
    MPI_Type_create_hindexed(static_cast<int>(list_sizes_.size()), list_sizes_.data(), list_places_.data(), MPI_INT64_T,
                             &lists_type);
    MPI_Type_commit(&lists_type);
    bytes_sent_ += static_cast<std::int64_t>(send_counts_[p]) * static_cast<std::int64_t>(sizeof(std::int64_t));
    requests_.emplace_back();
    // The type holds absolute addresses, so the send starts from MPI_BOTTOM; the lists must stay
    // where they are until the wait.
    MPI_Isend(MPI_BOTTOM, 1, lists_type, static_cast<int>(p), kTradeTag, comm_, &requests_.back());
    // Freed once the send is done.
    MPI_Type_free(&lists_type);
  }
  in[me].clear();
  for (std::vector<std::vector<std::int64_t>>& of_thread : lists)
    in[me].insert(in[me].end(), of_thread[me].begin(), of_thread[me].end());
  MPI_Waitall(static_cast<int>(requests_.size()), requests_.data(), MPI_STATUSES_IGNORE);
  for (std::vector<std::vector<std::int64_t>>& of_thread : lists)
    for (std::vector<std::int64_t>& sent : of_thread) sent.clear();
}

std::int64_t MpiExchange::Sum(std::int64_t mine) {
  std::int64_t all = 0;
  MPI_Allreduce(&mine, &all, 1, MPI_INT64_T, MPI_SUM, comm_);
  return all;
}

std::int64_t MpiExchange::Most(std::int64_t mine) {
  std::int64_t most = 0;
  MPI_Allreduce(&mine, &most, 1, MPI_INT64_T, MPI_MAX, comm_);
  return most;
}

void MpiExchange::SumEach(std::vector<std::uint32_t>& values) {
  // In pieces within MPI's int count.
  constexpr std::size_t kPiece = std::size_t{1} << 24;
  // For 40,000,000 values the pieces are 16,777,216, 16,777,216 and 6,445,568. The length must be
  // the same on every process, or the calls would not pair up.
  for (std::size_t at = 0; at < values.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, values.size() - at);
    MPI_Allreduce(MPI_IN_PLACE, values.data() + at, static_cast<int>(size), MPI_UINT32_T, MPI_SUM, comm_);
  }
}

}  // namespace solver
