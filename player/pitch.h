// Pitch values, the exponential table method and the mixer step.
#pragma once

#include <cstdint>

#include "player/player_state.h"

// Tables of expPitch (T0..T2 are 2^(-k/3072), 2^(-16k/3072), 2^(-k/12) in 1.15; T3 the octaves).
extern const uint16_t kPitchT0[16];
extern const uint16_t kPitchT1[16];
extern const uint16_t kPitchT2[16];
extern const uint32_t kPitchT3[16];

// About 11131415 * 2^(-(x + 32768) / 3072), by four table digits; expPitch(0) = 6848.
uint32_t expPitch(int32_t x);

// v limited to the header's lowest and highest pitch values (wide, so slides cannot overflow).
int32_t clampPitch(const PlayerState& p, int64_t v);

// The pitch value of note 1..96 with a sample pitch offset, in the module's pitch mode.
int32_t notePitch(const PlayerState& p, uint32_t note, int16_t pitchOffset);

// The mixer step (6.10, bit 0 clear) for a tick period. In period mode the period compares
// unsigned, so a period below zero gives step 0.
uint16_t stepFromPeriod(const PlayerState& p, int32_t tickPeriod);

// ProTracker's period (song periods, 16 to an Amiga period) of note 1..96 for the finetune
// a pitch offset holds (finetune x 32), as kRuleAmigaPeriods plays it.
int32_t amigaNotePeriod(uint32_t note, int16_t pitchOffset);
// ProTracker's arpeggio: the period of the note `semitones` above the first note whose
// period (for the finetune the pitch offset holds) is at or below `period`.
int32_t amigaArpeggioPeriod(int32_t period, int16_t pitchOffset, uint32_t semitones);
// Scream Tracker's period (song periods, 16 to an Amiga period) of note 1..96 (C-0 = 1) for
// the C2SPD a pitch offset holds, as kRuleScreamPeriods plays it.
int32_t screamNotePeriod(uint32_t note, int16_t pitchOffset);
// The exact per-frame increment (32.32) of a tick period by the song's pitch rule (in period
// mode its clock over the period, 0 for a period at or below 0; in linear mode 8363 Hz x
// 2^(-v / 3072)), at most what step_6_10 and stepBelow_22 hold.
uint64_t exactIncrement_32_32(const PlayerState& p, int32_t tickPeriod);
// The channel's step (step_6_10, stepBelow_22) from its tick period, by the song's rules.
void setVoiceStep(const PlayerState& p, ChannelState& ch);

inline bool linearPitch(const PlayerState& p) { return (p.header.flags & kMxmFlagLinear) != 0; }
