// Figures the benchmarks share: each repeats a timing and judges its median,
// which one disturbed run does not move.
#pragma once

#include <algorithm>
#include <vector>

namespace kv::bench {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace kv::bench
