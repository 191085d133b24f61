// The four radial patterns of maps 1 to 4 of the map bank, built once at start-up.
#pragma once

#include "render/texture_map.h"

// Fills maps 1..4 of `bank` (kTextureMapCount maps) with the glow, the rings, the outer
// ring and the soft disc, each a function of the distance from texel (127, 127).
// Map 0 is not touched.
void BuildRadialMaps(TextureMap* bank);
