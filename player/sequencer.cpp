// The sequencer: tick counting, row reading within the image, note triggering, hand-over.
#include "player/sequencer.h"

#include <algorithm>
#include <cstring>

#include "player/commands.h"
#include "player/envelopes.h"
#include "player/loader.h"
#include "player/pitch.h"

namespace {

// Pattern bytes are read up to the image end; past it every byte reads as 0 (an empty row).
inline uint8_t peekByte(const PlayerState& p) {
  return p.rowRead < p.header.imageEnd ? *p.rowRead : 0;
}
inline uint8_t nextByte(PlayerState& p) { return p.rowRead < p.header.imageEnd ? *p.rowRead++ : 0; }

void skipBytes(PlayerState& p, size_t n) {
  const size_t left = static_cast<size_t>(p.header.imageEnd - p.rowRead);
  p.rowRead += n < left ? n : left;
}

// Steps over the rest of a row up to and including its zero byte, so that entries out of
// channel order or for channels beyond the count cannot shift the rows that follow.
void finishRow(PlayerState& p) {
  for (uint8_t flags = nextByte(p); flags != 0; flags = nextByte(p)) {
    skipBytes(p, mxmEntryBytes(flags));
  }
}

// Takes the pending order and row: finds the pattern and skips to the row.
void enterPendingOrder(PlayerState& p) {
  const LoadedHeader& h = p.header;
  if (p.pendingOrder != p.currentOrder && !hasRule(p.rules, kRuleFt2LoopMemory)) {
    for (uint32_t c = 0; c < h.channelCount; ++c) {
      p.channels[c].patternLoopCount = 0;
      p.channels[c].patternLoopRow = 0;
    }
  }
  uint32_t order = p.pendingOrder < h.orderCount ? p.pendingOrder : h.restartOrder;
  if (order >= h.orderCount) order = 0;  // a restart order outside the song starts it over
  p.currentOrder = order;
  p.pendingOrder = kNoPendingOrder;

  const uint8_t* pattern = h.patterns[h.orders[order]];
  if (pattern) {
    std::memcpy(&p.patternRowCount, pattern, 4);
    p.rowRead = pattern + 4;
  } else {
    p.patternRowCount = 1;  // a pattern outside the image is one empty row
    p.rowRead = h.imageEnd;
  }
  // A row beyond the pattern's end starts the pattern from its top.
  p.currentRow = p.pendingRow < p.patternRowCount ? p.pendingRow : 0;
  for (uint32_t r = 0; r < p.currentRow; ++r) finishRow(p);
}

// Runs the cell's volume column (the whole byte in p.cellVolume) as the entry's row action.
void runVolumeColumn(PlayerState& p, ChannelState& ch) {
  ch.volumeCommand = p.cellVolume >> 4;
  p.cellVolume &= 15;
  runRowAction(kVolumeCommands[ch.volumeCommand], p, ch);
}

void readEntry(PlayerState& p, ChannelState& ch) {
  const uint8_t flags = nextByte(p);
  if (flags & kEntryNote) {
    p.cellNote = nextByte(p);
    p.cellInstrument = nextByte(p);
    if (p.cellNote > kNoteKeyOff) p.cellNote = 0;  // no such note
  }
  if (flags & kEntryVolume) p.cellVolume = nextByte(p);
  if (flags & kEntryEffect) {
    p.cellEffect = nextByte(p);
    p.cellParameter = nextByte(p);
  }
  p.delayedTrigger = 0;
  if (hasRule(p.rules, kRuleFt2NoteDelay) && p.cellEffect == kEffectNoteDelay && p.cellParameter != 0) {
    // The whole entry waits for the delay's tick (triggerDelayedEntry).
    ch.delayedNote = p.cellNote;
    ch.delayedInstrument = p.cellInstrument;
    ch.delayedVolume = p.cellVolume;
    ch.volumeCommand = 0;
    ch.activeEffect = p.cellEffect;
    runRowAction(kEffectCommands[p.cellEffect], p, ch);
    return;
  }
  triggerNote(p, ch);
  runVolumeColumn(p, ch);
  if (p.cellEffect < kEffectCodes) {
    ch.activeEffect = p.cellEffect;
    runRowAction(kEffectCommands[p.cellEffect], p, ch);
    // The effect's speed has replaced the volume column's; that one is kept.
    if (hasRule(p.rules, kRuleFt2VolumePortamentoSpeed) && ch.volumeCommand == (kVolumeTonePortamento >> 4) &&
        p.cellEffect == kEffectTonePortamento)
      runRowAction(kVolumeCommands[ch.volumeCommand], p, ch);
  }
}

// The end of a row under Scream Tracker's loop: a loop's jump back, waiting since its
// command, wins over any break or jump of the row.
void finishRowFlow(PlayerState& p) {
  if (!p.loopJump || !hasRule(p.rules, kRuleSt3LoopBeforeBreak)) return;
  p.loopJump = 0;
  p.pendingOrder = p.currentOrder;
  p.pendingRow = p.loopJumpRow;
}

void readRow(PlayerState& p) {
  p.newRow = 1;
  ++p.currentRow;
  if (p.pendingOrder == kNoPendingOrder && p.currentRow >= p.patternRowCount) {
    p.pendingOrder = p.currentOrder + 1;  // the pattern has ended
    p.pendingRow = 0;
    // FastTracker 2 starts the next pattern where a loop last jumped to.
    if (hasRule(p.rules, kRuleFt2LoopMemory)) p.pendingRow = p.leftoverBreakRow;
    p.leftoverBreakRow = 0;
  } else if (p.pendingOrder != kNoPendingOrder && !p.orderByLoop) {
    p.leftoverBreakRow = 0;  // a break or a jump uses it up
  }
  p.orderByLoop = 0;
  if (p.pendingOrder != kNoPendingOrder) enterPendingOrder(p);
  publishPosition(p);
  for (uint32_t c = 0; c < p.header.channelCount; ++c) {
    ChannelState& ch = p.channels[c];
    p.cellNote = p.cellInstrument = p.cellVolume = p.cellEffect = p.cellParameter = 0;
    ch.activeEffect = kNoEffect;
    const uint8_t flags = peekByte(p);
    if (flags == 0 || (flags & kEntryChannelMask) != c) {
      ch.volumeCommand = 0;
      continue;
    }
    readEntry(p, ch);
  }
  finishRowFlow(p);
  finishRow(p);
}

// Starts the cell's note on its sample; false when the instrument or sample locates nothing.
bool startNote(PlayerState& p, ChannelState& ch, uint32_t note) {
  const LoadedHeader& h = p.header;
  const uint32_t number = ch.instrumentNumber - 1u;
  const MxmInstrument* ins = number < h.instrumentCount ? h.instruments[number] : nullptr;
  if (!ins) return false;
  const uint8_t index = ins->sampleMap[note - 1];
  if (index >= h.instrumentSamples[number]) return false;
  const MxmSampleHeader& s = ins->samples()[index];
  if (s.dataBlock >= kMxmSampleBlocks || !h.sampleData[s.dataBlock]) return false;

  // Keep every value the mixer can read inside the image: positions stay below the end,
  // interpolation reads one value further, and a ping-pong turn at the end one more.
  const uint8_t* data = h.sampleData[s.dataBlock];
  const uint8_t* right = nullptr;
  if ((s.type & kSampleStereo) && hasRule(p.rules, kRuleStereoSamples) && s.dataBlock + 2u < kMxmSampleBlocks &&
      h.sampleData[s.dataBlock + 1] && h.sampleData[s.dataBlock + 2]) {
    data = h.sampleData[s.dataBlock + 1];
    right = h.sampleData[s.dataBlock + 2];
  }
  uint8_t type = s.type & static_cast<uint8_t>(~(kSampleBackwards | kSampleStereo));
  const uint32_t valueBytes = (type & kSample16Bit) ? 2 : 1;
  uint32_t available = static_cast<uint32_t>((h.imageEnd - data) / valueBytes);
  if (right) available = std::min(available, static_cast<uint32_t>((h.imageEnd - right) / valueBytes));
  const uint32_t past = (type & kSamplePingPong) ? 2 : 1;
  if (available < past) return false;
  uint32_t end = s.end < available - past ? s.end : available - past;
  // A loop that does not run forwards plays once.
  if ((type & (kSampleLoop | kSamplePingPong)) && s.loopStart >= end)
    type &= static_cast<uint8_t>(~(kSampleLoop | kSamplePingPong));

  ch.active = 1;
  ch.sampleData = data;
  ch.rightData = right;
  ch.readableValues = available;
  ch.end = end;
  ch.otherBoundary = s.loopStart < end ? s.loopStart : end;
  ch.type = type;
  if (p.cellInstrument != 0) {
    ch.instrument = ins;
    ch.defaultVolume = s.defaultVolume;
    ch.defaultPanning = s.defaultPanning;
  }
  // Scream Tracker: a note without an instrument number keeps the tuning that a tone
  // portamento took from its instrument.
  if (p.cellInstrument != 0 || !ch.portamentoTuning) {
    ch.pitchOffset = s.pitchOffset;
    ch.portamentoTuning = 0;
  }
  ch.period = ch.tickPeriod = notePitch(p, note, ch.pitchOffset);
  if (!hasRule(p.rules, kRuleFt2PortamentoTargetKept)) ch.portamentoTarget = ch.period;
  ch.restartRequest = 0;
  if (p.cellEffect == kEffectSampleOffset) {
    if (p.cellParameter) ch.sampleOffsetMemory = p.cellParameter;
    ch.restartRequest = ch.sampleOffsetMemory * 256u;
    if (hasRule(p.rules, kRuleOffsetPastEndSilent) && ch.restartRequest >= end) ch.active = 0;
  }
  ch.vibratoPosition = ch.tremoloPosition = ch.arpeggioCounter = 0;
  ch.retriggerCounter = 0;
  if (!hasRule(p.rules, kRuleFt2Tremor)) ch.tremorCounter = 0;
  return true;
}

// Scream Tracker: a tone portamento note with an instrument number slides towards the
// note as that instrument's sample is tuned, and the channel keeps that tuning and volume,
// while the sample that plays (and its instrument number) stays.
void takePortamentoTuning(PlayerState& p, ChannelState& ch, uint32_t note) {
  const LoadedHeader& h = p.header;
  const uint32_t number = p.cellInstrument - 1u;
  const MxmInstrument* ins = number < h.instrumentCount ? h.instruments[number] : nullptr;
  if (!ins) return;
  const uint8_t index = ins->sampleMap[note - 1];
  if (index >= h.instrumentSamples[number]) return;
  const MxmSampleHeader& s = ins->samples()[index];
  ch.pitchOffset = s.pitchOffset;
  ch.portamentoTuning = 1;
  ch.defaultVolume = s.defaultVolume;
}

// A lone instrument number as the channel's instrument: its record, the defaults of the
// sample its last note (or its first note) maps to, and the key held, so that the volume,
// fade and envelopes start as for a note with the number.
void selectLoneInstrument(PlayerState& p, ChannelState& ch) {
  const uint32_t number = ch.instrumentNumber - 1u;
  const MxmInstrument* ins = number < p.header.instrumentCount ? p.header.instruments[number] : nullptr;
  if (!ins) return;
  ch.instrument = ins;
  const uint8_t index = ins->sampleMap[ch.lastNote ? ch.lastNote - 1u : 0u];
  if (index < p.header.instrumentSamples[number]) {
    ch.defaultVolume = ins->samples()[index].defaultVolume;
    ch.defaultPanning = ins->samples()[index].defaultPanning;
  }
  ch.keyOn = 1;
}

// True when the instrument number names an instrument with a sample to play.
bool playableInstrument(const PlayerState& p, uint32_t number) {
  return number >= 1 && number <= p.header.instrumentCount && p.header.instruments[number - 1] &&
         p.header.instrumentSamples[number - 1] != 0;
}

// True when a note (1..96, 1 = C-0) plus the relative note of the sample it plays lies within
// 0..119. The relative note is the pitch offset's nearest whole semitone.
bool noteInRange(const PlayerState& p, const ChannelState& ch, uint32_t note) {
  if (note == kNoteKeyOff || !playableInstrument(p, ch.instrumentNumber)) return true;
  const MxmInstrument* ins = p.header.instruments[ch.instrumentNumber - 1];
  const uint8_t index = ins->sampleMap[note - 1];
  if (index >= p.header.instrumentSamples[ch.instrumentNumber - 1]) return true;
  const int32_t relative = (ins->samples()[index].pitchOffset + 128) >> 8;
  const int32_t played = static_cast<int32_t>(note) + relative;
  return played >= 0 && played <= 119;
}

}  // namespace

void triggerNote(PlayerState& p, ChannelState& ch) {
  const LoadedHeader& h = p.header;
  const PlayRules rules = p.rules;
  p.tonePortamento = isTonePortamento(p.cellEffect, p.cellVolume);
  p.keyOff = 0;
  if (p.cellEffect == kEffectKeyOff && p.cellParameter == 0) {
    p.keyOff = 1;
    ch.keyOn = 0;
    if (hasRule(rules, kRuleFt2KeyOffWithNote)) p.cellNote = 0;
  } else if (p.cellNote == kNoteKeyOff) {
    p.cellNote = 0;
    p.keyOff = 1;
    ch.keyOn = 0;
  }
  uint32_t note = p.cellNote;
  const bool named = p.cellInstrument >= 1 &&
                     (p.cellInstrument <= h.instrumentCount || hasRule(rules, kRuleFt2EmptyInstrument));
  if (named && note != 0 && p.tonePortamento && ch.instrumentNumber != 0 &&
      hasRule(rules, kRuleSt3PortamentoTuning)) {
    takePortamentoTuning(p, ch, note);
  } else if (named) {
    ch.instrumentNumber = p.cellInstrument;
    if (note == 0 && !p.keyOff && hasRule(rules, kRuleLoneInstrumentSelects)) selectLoneInstrument(p, ch);
  }
  if (ch.instrumentNumber == 0) return;
  if (note != 0 && hasRule(rules, kRuleFt2NoteRange) && !noteInRange(p, ch, note)) note = p.cellNote = 0;

  if (note != 0) {
    if (p.cellInstrument != 0) ch.keyOn = 1;
    ch.lastNote = static_cast<uint8_t>(note);
    if (p.cellEffect == kEffectNoteDelay && p.cellParameter != 0) {
      ch.delayedInstrument = p.cellInstrument;
      return;  // played by the note delay
    }
    if (p.tonePortamento) {
      ch.portamentoTarget = notePitch(p, note, ch.pitchOffset);
      ch.portamentoDirection = ch.portamentoTarget < ch.period   ? kPortamentoFalling
                               : ch.portamentoTarget > ch.period ? kPortamentoRising
                                                                 : kPortamentoNone;
    } else if (!startNote(p, ch, note)) {
      if (hasRule(rules, kRuleFt2EmptyInstrument) && !playableInstrument(p, ch.instrumentNumber))
        ch.active = 0;
      return;
    }
  } else if (p.cellInstrument != 0 && !p.keyOff && hasRule(rules, kRuleFt2InstrumentRekeys)) {
    ch.keyOn = 1;
  }

  if (ch.keyOn && p.cellInstrument != 0) {
    if (!p.delayedTrigger) {
      ch.channelVolume = ch.tickVolume = ch.defaultVolume;
      if (!(h.flags & kMxmFlagKeepPanning)) ch.channelPanning = ch.tickPanning = ch.defaultPanning;
    }
    // FastTracker 2's tremor starts afresh only with an instrument number.
    if (hasRule(rules, kRuleFt2Tremor) && (!p.delayedTrigger || ch.delayedInstrument != 0))
      ch.tremorCounter = ch.tremorSilent = 0;
    ch.fadeLevel = kFullFade;
    ch.autoVibratoPosition = ch.autoVibratoSweepCounter = 0;
    ch.volumeEnvelopePoint = ch.panningEnvelopePoint = 0;
    ch.volumeEnvelopeTick = ch.panningEnvelopeTick = 0;
  }
  if (p.keyOff && p.cellInstrument == 0 && ch.instrument &&
      ch.instrument->volumeEnvelope.lastPoint == 0)
    ch.fadeLevel = 0;
}

void triggerDelayedEntry(PlayerState& p, ChannelState& ch) {
  p.cellNote = ch.delayedNote;
  p.cellInstrument = ch.delayedInstrument;
  p.cellVolume = ch.delayedVolume;
  p.cellEffect = kNoEffect;
  p.cellParameter = 0;
  // A delayed note without an instrument number restarts the envelopes at the channel's
  // volume; one with a number starts as a fresh note. An entry without a note plays the
  // channel's last note again, a number alone taking the volume and panning of the sample
  // that was playing.
  const bool numberAlone = p.cellNote == 0 && p.cellInstrument != 0;
  const uint8_t volume = ch.defaultVolume, panning = ch.defaultPanning;
  p.delayedTrigger = p.cellInstrument == 0 || numberAlone;
  if (p.cellInstrument == 0) p.cellInstrument = ch.instrumentNumber;
  if (p.cellNote == 0) p.cellNote = ch.lastNote;
  triggerNote(p, ch);
  if (numberAlone && ch.keyOn) {
    ch.channelVolume = ch.tickVolume = volume;
    if (!(p.header.flags & kMxmFlagKeepPanning)) ch.channelPanning = ch.tickPanning = panning;
  }
  runVolumeColumn(p, ch);
}

void processTick(PlayerState& p) {
  const uint32_t count = p.header.channelCount;
  p.newRow = 0;
  for (uint32_t c = 0; c < count; ++c) {
    ChannelState& ch = p.channels[c];
    ch.tickVolume = ch.channelVolume;
    ch.tickPanning = ch.channelPanning;
    ch.tickPeriod = ch.period;
  }
  ++p.tickCounter;
  if (p.tickCounter == p.speed) {
    p.tickCounter = 0;
    if (p.patternDelay)
      --p.patternDelay;  // the row plays again
    else
      readRow(p);
  }
  for (uint32_t c = 0; c < count; ++c) {
    ChannelState& ch = p.channels[c];
    runTickAction(kVolumeCommands[ch.volumeCommand & 15], p, ch);
    if (ch.activeEffect < kEffectCodes) runTickAction(kEffectCommands[ch.activeEffect], p, ch);
    if (ch.tremorSilent && hasRule(p.rules, kRuleFt2Tremor)) ch.tickVolume = 0;
    if (ch.instrument) shapeChannel(p, ch);
    ch.mixVolume = ch.tickVolume;
    ch.mixPanning = ch.tickPanning;
    setVoiceStep(p, ch);
  }
}
