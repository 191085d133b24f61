// Order statistics of frame costs.
#include "hosts/frame_stats.h"

#include <algorithm>
#include <cmath>

// Sorts its own copy of the costs and reads the figures by position; an empty set returns zeros.
FrameStats Summarise(std::vector<double> costsUs) {
  FrameStats s;
  s.frames = static_cast<int64_t>(costsUs.size());
  if (costsUs.empty()) return s;
  std::sort(costsUs.begin(), costsUs.end());
  const size_t n = costsUs.size();
  s.medianUs = n % 2 ? costsUs[n / 2] : (costsUs[n / 2 - 1] + costsUs[n / 2]) / 2;
  // For n = 10, 9.9 rounds up to rank 10, index 9.
  size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n)));
  s.p99Us = costsUs[std::clamp<size_t>(rank, 1, n) - 1];
  s.maxUs = costsUs.back();
  return s;
}
