// The frame's memory floor: the least a frame can cost on this machine, against which
// demo-bench states every segment's cost.
#pragma once
#include <cstdint>
#include <vector>

// One floor pass over the show's own buffers: every Canvas pixel set to a value worked out
// from its position and `seed`, the Canvas copied into the FrameImage band and the bars
// (rows 0..99 and 380..479) cleared.
void FloorPass(uint8_t* canvas, uint32_t* frameImage, uint32_t seed);
// Measures floor passes over the show's buffers in batches between frames, putting both
// buffers back as they were after each batch; the floor is the median of all passes.
class FloorMeter {
 public:
  FloorMeter(uint8_t* canvas, uint32_t* frameImage);
  // `repeats` timed passes (CPU microseconds), then both buffers restored.
  void Measure(int repeats);
  double MedianUs() const;

 private:
  uint8_t* canvas_;
  uint32_t* frameImage_;
  std::vector<uint8_t> savedCanvas_;
  std::vector<uint32_t> savedFrame_;
  std::vector<double> costs_;
};
