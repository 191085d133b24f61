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

// ProTracker's pitch: a note's period is the one ProTracker's table gives for the note and
// the sample's finetune (the pitch offset holds finetune x 32), 16 song periods to one
// Amiga period, an arpeggio's notes too (the table's note some semitones above the one at
// or below the period), and the voice runs at the PAL Amiga clock over the period,
// exactly: no equal-tempered note, no step rounded to 2/1024. Period mode only.
constexpr PlayRules kRuleAmigaPeriods = 1u << 0;

// Scream Tracker 3's pitch: a note's period is 8363 x 16 x the octave-0 period of its
// semitone over (C2SPD x 2^octave), truncated, at least 64 (4 to an Amiga period; the
// sample's C2SPD from its pitch offset, exact for 8363), and the voice runs at 14,317,056
// Hz over the period, exactly. Period mode only. Stored with the MOD family's bits, as the
// pitch rules share one mechanism.
constexpr PlayRules kRuleScreamPeriods = 1u << 1;

// FastTracker 2's sample offset: a note whose offset (9xx) lies at or past its sample's end
// is silent, a looping sample's too (plain: the offset wraps into the loop).
constexpr PlayRules kRuleOffsetPastEndSilent = 1u << 2;

// ProTracker's lone instrument number: an instrument number on a row without a note makes
// that instrument the channel's instrument record at once, so that the notes after it
// without a number play it with its volume chain (plain: only a note with the number does).
constexpr PlayRules kRuleLoneInstrumentSelects = 1u << 3;

// FastTracker 2's frequencies: the voice runs at exactly 8363 Hz x 2^(-v / 3072) for a
// linear pitch value v, or 8363 Hz x 6848 / period in period mode (the player's C-4 at
// 8363 Hz either way), not at a step rounded to 2/1024. Stored with the pitch rules.
constexpr PlayRules kRuleExactFrequencies = 1u << 4;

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
// A sample offset (9xx) on a row without a note still sets the offset memory that a later
// 900 uses (plain: only a note that starts sets it).
constexpr PlayRules kRuleFt2OffsetMemory = 1u << 15;
// The rules of FastTracker 2 in this range, all of which the XM reader sets.
constexpr PlayRules kRulesFastTracker2 =
    kRuleFt2NoteDelay | kRuleFt2KeyOffWithNote | kRuleFt2EmptyInstrument | kRuleFt2InstrumentRekeys |
    kRuleFt2NoteRange | kRuleFt2VolumePortamentoSpeed | kRuleFt2PortamentoTargetKept | kRuleFt2OffsetMemory;

// Bits 20..31: pattern flow, Scream Tracker 3.

// FastTracker 2: a pattern loop's start row and count survive a change of pattern, and
// once a loop has jumped back, the pattern's own end enters the next pattern at the loop's
// start row (the tracker keeps the loop's target as the next pattern's first row).
constexpr PlayRules kRuleFt2LoopMemory = PlayRules{1} << 20;
// FastTracker 2: a pattern loop that jumps on the row of a pattern break or a position jump
// moves only the row; the break or jump still chooses the order, and the row written last
// in channel order wins.
constexpr PlayRules kRuleFt2LoopWithBreak = PlayRules{1} << 21;
// FastTracker 2: tremor counts only on the ticks after a row's first and runs on across
// rows, parameters and notes; only an instrument number starts it afresh. A channel that
// tremor left in its off phase stays silent until tremor turns it on or an instrument
// number resets it.
constexpr PlayRules kRuleFt2Tremor = PlayRules{1} << 22;
// ModPlug's stereo samples (XM files): a sample's left channel plays on the left, its right
// on the right, each with the voice's gain on that side, as openmpt123 plays them; without
// the rule the mix of the two plays.
constexpr PlayRules kRuleStereoSamples = PlayRules{1} << 23;
// FastTracker 2 reads no command in the volume-column bytes 0x51..0x5F (the show's format
// sets volume 64 with them, as with 0x50).
constexpr PlayRules kRuleFt2VolumeBytesAbove64 = PlayRules{1} << 27;
// Scream Tracker 3: one pattern loop for the whole song, whatever channel its commands are
// in (start row and count shared); a new pattern forgets it.
constexpr PlayRules kRuleSt3SongLoop = PlayRules{1} << 24;
// Scream Tracker 3: a loop's jump back wins over a pattern break or position jump on the
// same row, in any channel order (the break or jump acts once the loop is done); a loop
// that ends on the row where another channel's loop jumped makes it a break to the next
// pattern's first row.
constexpr PlayRules kRuleSt3LoopBeforeBreak = PlayRules{1} << 25;
// Scream Tracker 3: a tone portamento note with an instrument number keeps the playing
// sample but takes the new instrument's tuning (for its target and for later notes
// without an instrument number) and its volume.
constexpr PlayRules kRuleSt3PortamentoTuning = PlayRules{1} << 26;

// The size profile builds the show's player alone (DEMO_SHOW_PLAYER): the show's song sets
// no rule, so no rule's code is kept.
#if DEMO_SHOW_PLAYER
constexpr bool hasRule(PlayRules, PlayRules) { return false; }
#else
constexpr bool hasRule(PlayRules rules, PlayRules rule) { return (rules & rule) != 0; }
#endif
