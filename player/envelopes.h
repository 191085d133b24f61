// Instrument shaping per tick: volume chain, fade-out, envelopes and auto-vibrato.
#pragma once

#include <cstdint>

#include "player/player_state.h"

// Runs on every tick for a channel that has an instrument record.
void shapeChannel(PlayerState& p, ChannelState& ch);

// Moves an envelope to tick t from its start, point by point (envelope position command).
void setEnvelopePosition(const MxmEnvelope& env, uint32_t t, uint32_t& point, uint16_t& tick);

// The envelope's last point index, kept inside its twelve points.
inline uint32_t envelopeLastPoint(const MxmEnvelope& env) {
  return env.lastPoint < kEnvelopePoints ? env.lastPoint : kEnvelopePoints - 1;
}
