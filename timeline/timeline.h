// The show's script: SetUpScenes builds every scene resource once before the music starts;
// RunTimeline, once per frame after DemoTime is set, runs the one segment that DemoTime
// falls in, then the text overlay, the border clear and the expansion into FrameImage
// (DrawTimeline: all of it but the expansion, which the display then does on its way).
#pragma once
#include <cstdint>

// Segment upper bounds (exclusive), in DemoTime ms; segment 1 has no lower bound.
constexpr int32_t kSegmentEnds[8] = {20000, 40940, 66000, 82000, 113000, 128120, 179200, 300000};

// Which segment (1..8) runs at time t; 0 from 300,000 ms on, where only the tail runs.
int32_t SegmentAt(int32_t t);

// Centre x at time t of a big sprite of segment 7 that crosses the screen centre at
// `crossingTime`, moving one pixel per 6 ms to the right (direction +1) or left (-1).
int32_t CrossingSpriteX(int32_t t, int32_t crossingTime, int32_t direction);

struct TimelineState {
  int32_t stageMarker;    // last of segments 2, 6, 7, 8 run: 1, 5, 6 or 7 (0 before)
  int32_t dotGridMarker;  // 1 while segment 4 runs, 2 once segment 5 has run
  int32_t level;          // fade/depth value; segment 8 reads what segment 7 left
};

extern TimelineState Timeline;

// Allocates the scene buffers, decodes the pictures, builds the font, meshes and maps,
// renders the greetings, loads the backdrop palette, builds the text schedule and seeds
// the shade bars. False when the scene buffers could not be allocated; RunTimeline must
// then not be called.
bool SetUpScenes();
// Draws the frame for DemoTime into the canvas and expands it into `frameImage`
// (640 x 480 pixels 0x00RRGGBB, rows 100..379 written).
void RunTimeline(uint32_t* frameImage);
// RunTimeline without the expansion: the frame is left in TimelineCanvas() and
// PaletteTable, for PresentCanvas to expand and convert in one pass.
void DrawTimeline();
// The canvas the script draws into.
const uint8_t* TimelineCanvas();
