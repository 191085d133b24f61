// Effect and volume-column commands: a row action and a tick action per code, in one table.
#pragma once

#include <cstdint>

#include "player/effect_codes.h"
#include "player/player_state.h"

using CommandAction = void (*)(PlayerState& p, ChannelState& ch);

struct Command {
  CommandAction row;   // once, when the row is read (null = nothing)
  CommandAction tick;  // every tick of the row, the row's own included (null = nothing)
};

// Effects 0x00..0x33 by code; the row action reads p.cellParameter.
extern const Command kEffectCommands[kEffectCodes];
// Volume commands by the volume byte's high nibble; the row action reads p.cellVolume (low nibble).
extern const Command kVolumeCommands[16];

inline void runRowAction(const Command& c, PlayerState& p, ChannelState& ch) {
  if (c.row) c.row(p, ch);
}
inline void runTickAction(const Command& c, PlayerState& p, ChannelState& ch) {
  if (c.tick) c.tick(p, ch);
}
