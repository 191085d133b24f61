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
// A delayed note (EDx) takes its whole entry on the delay's tick: the note (the channel's
// last note when the entry has none), the instrument with its sample's volume and panning,
// and the volume column. Until then the channel plays on as it was.
constexpr PlayRules kRuleFt2NoteDelay = 1u << 8;
// K00 beside a note releases the key and the note is not played.
constexpr PlayRules kRuleFt2KeyOffWithNote = 1u << 9;
// An instrument number that names no instrument (beyond the count, or one without samples)
// becomes the channel's all the same: a note played with it silences the channel.
constexpr PlayRules kRuleFt2EmptyInstrument = 1u << 10;
// An instrument number without a note presses the key again: after a key-off the
// envelopes and the fade-out start over.
constexpr PlayRules kRuleFt2InstrumentRekeys = 1u << 11;
// A note (1 = C-0) plus its sample's relative note outside 0..119 is not played, nor taken
// as a tone portamento's target; the entry's instrument number still acts.
constexpr PlayRules kRuleFt2NoteRange = 1u << 12;
// A volume-column tone portamento (Fx, x > 0) beside an effect one (3xx, 5xy): the volume
// column's speed is the one kept, and both slide.
constexpr PlayRules kRuleFt2VolumePortamentoSpeed = 1u << 13;
// Tone portamento as FastTracker 2 keeps it: a note that starts leaves the target where it
// was, so that a later 3xx without a note (or towards a note not played) slides back to the
// last target given; the slide goes the way it was given (none when the target was given
// where the pitch already was) and, once it has reached the target, downwards in pitch, so
// that from below the target it lands there at once.
constexpr PlayRules kRuleFt2PortamentoTargetKept = 1u << 14;
// Every rule of FastTracker 2 above, as the XM reader sets them.
constexpr PlayRules kRulesFastTracker2 =
    kRuleFt2NoteDelay | kRuleFt2KeyOffWithNote | kRuleFt2EmptyInstrument | kRuleFt2InstrumentRekeys |
    kRuleFt2NoteRange | kRuleFt2VolumePortamentoSpeed | kRuleFt2PortamentoTargetKept;

// Bits 20..31: pattern flow, Scream Tracker 3.

constexpr bool hasRule(PlayRules rules, PlayRules rule) { return (rules & rule) != 0; }
