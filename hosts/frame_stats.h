// Summary figures of a set of frame costs.
#pragma once
#include <cstdint>
#include <vector>

struct FrameStats {
  int64_t frames = 0;
  double medianUs = 0, p99Us = 0, maxUs = 0;
};

// Median, 99th percentile (nearest rank) and maximum of the costs, in microseconds.
FrameStats Summarise(std::vector<double> costsUs);
