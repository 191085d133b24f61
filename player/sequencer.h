// The sequencer: one tick of the song, row reading and note triggering.
#pragma once

#include "player/player_state.h"

// One tick: advances the position, reads a row when due, runs the commands, shapes each
// channel and hands mix volume, panning and step to the mixer. Only while playing.
void processTick(PlayerState& p);

// Processes the cell held in p (cellNote .. cellParameter) for the channel ch; also run by
// the note-delay command with the delayed-trigger flag set.
void triggerNote(PlayerState& p, ChannelState& ch);

// The entry a note delay held back (kRuleFt2NoteDelay), on the delay's tick.
void triggerDelayedEntry(PlayerState& p, ChannelState& ch);
