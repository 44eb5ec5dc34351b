#include "cluster/mpi_exchange.h"

#include <cstddef>

namespace solver {

MpiExchange::MpiExchange(MPI_Comm comm) : comm_(comm) {
  MPI_Comm_size(comm_, &parts_);
  MPI_Comm_rank(comm_, &part_);
  int provided = MPI_THREAD_SINGLE;
  MPI_Query_thread(&provided);
  aside_ = provided >= MPI_THREAD_SERIALIZED;
  const auto part_count = static_cast<std::size_t>(parts_);
  send_counts_.resize(part_count);
  send_at_.resize(part_count);
  receive_counts_.resize(part_count);
  receive_at_.resize(part_count);
}

void MpiExchange::Trade(std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) {
  const auto part_count = static_cast<std::size_t>(parts_);
  // A round's ranks are a few million at most (levels/share.h), so the
  // counts and places fit MPI's int.
  send_.clear();
  for (std::size_t p = 0; p < part_count; p++) {
    send_at_[p] = static_cast<int>(send_.size());
    send_counts_[p] = static_cast<int>(out[p].size());
    send_.insert(send_.end(), out[p].begin(), out[p].end());
    bytes_sent_ += p == static_cast<std::size_t>(part_) ? 0 : static_cast<std::int64_t>(out[p].size() * 8);
    out[p].clear();
  }
  MPI_Alltoall(send_counts_.data(), 1, MPI_INT, receive_counts_.data(), 1, MPI_INT, comm_);
  std::size_t total = 0;
  for (std::size_t p = 0; p < part_count; p++) {
    receive_at_[p] = static_cast<int>(total);
    total += static_cast<std::size_t>(receive_counts_[p]);
  }
  receive_.resize(total);
  MPI_Alltoallv(send_.data(), send_counts_.data(), send_at_.data(), MPI_INT64_T, receive_.data(),
                receive_counts_.data(), receive_at_.data(), MPI_INT64_T, comm_);
  for (std::size_t p = 0; p < part_count; p++) {
    const auto* first = receive_.data() + receive_at_[p];
    in[p].assign(first, first + receive_counts_[p]);
  }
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
  for (std::size_t at = 0; at < values.size(); at += kPiece) {
    const std::size_t size = std::min(kPiece, values.size() - at);
    MPI_Allreduce(MPI_IN_PLACE, values.data() + at, static_cast<int>(size), MPI_UINT32_T, MPI_SUM, comm_);
  }
}

}  // namespace solver
