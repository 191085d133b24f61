// The frame's memory floor: the least a frame can cost on this machine, against which
// demo-bench states every segment's cost.
#pragma once
#include <cstdint>
#include <vector>

// One floor pass over the show's own buffers: every Canvas pixel set to a value worked out
// from its position and `seed`, the Canvas copied into the FrameImage band and the bars
// (rows 0..99 and 380..479) cleared.
void FloorPass(uint8_t* canvas, uint32_t* frameImage, uint32_t seed);
// Appends the CPU microseconds of `repeats` floor passes over the buffers to `costs`;
// both buffers are left zeroed, as they are before the show's first frame.
void MeasureFloor(uint8_t* canvas, uint32_t* frameImage, int repeats, std::vector<double>& costs);
