#include "text/levels_table.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace solver {

std::string LevelsTable(Shape shape, const std::vector<std::int64_t>& level_size) {
  std::ostringstream out;
  constexpr int kBarWidth = 50;
  const std::int64_t largest = *std::max_element(level_size.begin(), level_size.end());
  // Columns of ten, or wide enough that 14 pieces' ten-digit totals keep a
  // space before them.
  const int width = std::max(10, static_cast<int>(std::to_string(ArrangementsOf(shape)).size()) + 1);
  out << "moves" << std::setw(width) << "patterns" << std::setw(width) << "total" << '\n';
  std::int64_t total = 0;
  for (std::size_t d = 0; d < level_size.size(); d++) {
    total += level_size[d];
    // Rounded up, so that every level shows.
    const auto bar = static_cast<std::size_t>((level_size[d] * kBarWidth + largest - 1) / largest);
    out << std::setw(5) << d << std::setw(width) << level_size[d] << std::setw(width) << total << "  "
        << std::string(bar, '#') << '\n';
  }
  out << "total" << std::setw(width) << total << '\n';
  return out.str();
}

}  // namespace solver
