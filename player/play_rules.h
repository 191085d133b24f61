// The trackers' playing rules the player can follow: one bit each in PlayerState::rules,
// set from the song by its format's reader. None set = the show's own player, sample for
// sample; the show's song and every MXM image play with none.
#pragma once

#include <cstdint>

// Each constant names one tracker's rule, with a line saying whose rule it is and what it
// changes. Ranges: bits 0..7 the MOD family's readers (Soundtracker, ProTracker and
// relatives), bits 8..19 FastTracker 2, bits 20..31 pattern flow and Scream Tracker.
// Impulse Tracker's rules (new-note actions on virtual channels, filters) need more than a
// bit each and take a field of their own beside this word when they come.
using PlayRules = uint32_t;

constexpr PlayRules kRulesNone = 0;

// Bits 0..7: MOD family.

// Bits 8..19: FastTracker 2.

// Bits 20..31: pattern flow, Scream Tracker 3.

constexpr bool hasRule(PlayRules rules, PlayRules rule) { return (rules & rule) != 0; }
