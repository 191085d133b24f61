// Flat vector figures of glowing additive lines: the star burst and the sweep hand.
// Both read DemoTime, hold no state and draw into a 640 x 280 target.
#pragma once
#include <cstdint>

// 48 spokes of 400 pixels from (320, 140), 24 turning each way at about 10 degrees per
// second; at DemoTime 0 both families coincide and every direction is drawn twice.
void DrawStarBurst(uint8_t* target);

// A hand turning about (510, 88) once every 2 pi x 1500 ms: a glowing half-disc of map 4
// (two additive triangles), a wire triangle and one long clipped line.
void DrawSweepHand(uint8_t* target);

// The six corner points of the sweep hand at a DemoTime, before rounding: P0..P5 as
// (x, y) pairs in that order.
struct SweepHandPoints {
  double x[6];
  double y[6];
};
SweepHandPoints ComputeSweepHand(int32_t demoTime);
