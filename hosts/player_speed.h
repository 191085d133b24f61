// The music side of the bench: the module image built as the show builds it, and the
// player's offline mixing speed over a stretch of the song.
#pragma once
#include <cstdint>

// Builds the 1 MiB module image (stored module, synthesised samples behind it). False when
// memory is short.
bool BuildModuleImage();
// Seconds of music mixed (and converted to 16-bit output) per second of CPU time over the
// first `seconds` of the song; 0 when no module could be loaded.
double PlayerRealtimeFactor(int32_t seconds);
