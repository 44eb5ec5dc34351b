#pragma once

#include <mpi.h>

#include <cstdint>
#include <vector>

#include "study/share_build.h"

// The trades of a share's build over MPI: the counts in one all-to-all,
// then the ranks from each part's own lists, where the threads left them,
// into its list. A failed call stops the job (MPI's own handler): a trade
// never returns half done.

namespace solver {

class MpiExchange : public Exchange {
 public:
  explicit MpiExchange(MPI_Comm comm);
  int parts() const override { return parts_; }
  int part() const override { return part_; }
  void Trade(std::vector<std::vector<std::int64_t>>& out, std::vector<std::vector<std::int64_t>>& in) override;
  void TradeLists(std::vector<std::vector<std::vector<std::int64_t>>>& lists,
                  std::vector<std::vector<std::int64_t>>& in) override;
  std::int64_t Sum(std::int64_t mine) override;
  std::int64_t Most(std::int64_t mine) override;
  void SumEach(std::vector<std::uint32_t>& values) override;
  // Where MPI was started to take calls from any thread, one at a time.
  bool TradesAside() const override { return aside_; }
  // The bytes this part has sent in trades so far.
  std::int64_t bytes_sent() const { return bytes_sent_; }

 private:
  MPI_Comm comm_;
  int parts_ = 1;
  int part_ = 0;
  bool aside_ = false;
  std::int64_t bytes_sent_ = 0;
  // The trades' own tag: every trade's messages follow its counts in order.
  static constexpr int kTradeTag = 1;
  std::vector<int> send_counts_, receive_counts_;
  std::vector<MPI_Request> requests_;
  // Of a part's lists in TradeLists: their sizes and where they are.
  std::vector<int> list_sizes_;
  std::vector<MPI_Aint> list_places_;

  // The counts' all-to-all, then each other part's ranks received into in.
  void StartReceiving(std::vector<std::vector<std::int64_t>>& in);
};

}  // namespace solver
