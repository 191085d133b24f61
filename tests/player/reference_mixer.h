// The plain frame-by-frame mixer that the fast mixer must equal, for the tests.
#pragma once

#include <cstdint>

#include "player/player_state.h"

// Mixes all 32 channels into n frames one frame at a time, applying the end rule after
// every frame and repeating it while it still holds. Loops must run forwards.
void referenceMixVoices(PlayerState& p, int32_t* out, uint32_t n);
