// The row and tick actions of every effect code and volume command, and their table.
#include "player/commands.h"

#include "player/envelopes.h"
#include "player/pitch.h"
#include "player/sequencer.h"

namespace {

// Ticks on which the row was not read: a slide acts on these.
inline bool laterTick(const PlayerState& p) { return p.newRow == 0; }
// The parameter byte packs two nibbles: 0x4A gives 4 here and 10 from paramY.
inline uint8_t paramX(const PlayerState& p) { return p.cellParameter >> 4; }
inline uint8_t paramY(const PlayerState& p) { return p.cellParameter & 15; }

// The sum arrives signed and wide, so a slide below 0 ends at 0 instead of wrapping, and one above
// 64 ends at 64. Both volumes are written: the channel's lasts, the tick's makes the change count
// on this very tick.
inline void setVolume(ChannelState& ch, int32_t v) {
  ch.channelVolume = ch.tickVolume = static_cast<uint8_t>(v < 0 ? 0 : v > 64 ? 64 : v);
}
inline void setPanning(ChannelState& ch, uint32_t v) {
  ch.channelPanning = ch.tickPanning = static_cast<uint8_t>(v);
}
// The 64-bit argument lets callers add or subtract a speed without overflow; clampPitch then
// brings the result into range.
inline void setPeriod(PlayerState& p, ChannelState& ch, int64_t v) {
  ch.period = ch.tickPeriod = clampPitch(p, v);
}
// The position is a byte, so it runs from 0 to 255 and adding a speed to it wraps by itself.
inline int32_t sine(const PlayerState& p, uint8_t position) { return p.waveTables[0][position]; }

// --- Shared tick actions ---

void volumeSlideTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) {
    const uint8_t m = ch.volumeSlideMemory;
    // The high nibble wins when both are set: 0x35 slides up by 3, 0x05 down by 5. A memory of 0
    // takes the second branch and changes nothing.
    if (m >> 4)
      setVolume(ch, ch.channelVolume + (m >> 4));
    else
      setVolume(ch, ch.channelVolume - (m & 15));
  }
  // Done on the row's first tick too, so the tick volume is the channel's even when no slide step
  // is made.
  ch.tickVolume = ch.channelVolume;
}

// Bends only the tick's period, so ch.period keeps the note's own pitch and a slide on it is not
// disturbed. The position moves after it is used, and not on the tick that reads the row.
void vibratoTick(PlayerState& p, ChannelState& ch) {
  // The stored depth is four times the nibble, so after the shift the swing is half the nibble
  // times the wave: nibble 8 is stored as 32 and gives 4 times the wave value.
  const int32_t delta = (sine(p, ch.vibratoPosition) * ch.vibratoDepth) >> 3;
  ch.tickPeriod = clampPitch(p, static_cast<int64_t>(ch.tickPeriod) + delta);
  // The stored speed is four times the nibble and is halved here: nibble 4 is stored as 16 and
  // moves the position by 8 a tick, coming round after 32 such ticks.
  if (laterTick(p))
    ch.vibratoPosition = static_cast<uint8_t>(ch.vibratoPosition + (ch.vibratoSpeed >> 1));
}

// The period of the note nearest to pp, the lowest note winning a tie.
int32_t nearestNotePeriod(int32_t pp, int16_t pitchOffset) {
  int32_t best = 0;
  // A negative distance marks that no note has been tried yet, so the first one is always taken.
  int64_t bestDistance = -1;
  for (int32_t k = 0; k < 96; ++k) {
    // Notes lie 256 apart, and k = 48 gives just the offset, as 48 * 256 is 0x3000. The sum wraps
    // to 16 bits through the unsigned cast before its sign is taken.
    const int32_t x = static_cast<int16_t>(static_cast<uint16_t>(k * 256 - 0x3000 + pitchOffset));
    const int32_t candidate = static_cast<int32_t>(expPitch(x));
    int64_t distance = static_cast<int64_t>(pp) - candidate;
    if (distance < 0) distance = -distance;
    // Strictly less, so an equally near later note does not replace the earlier one.
    if (bestDistance < 0 || distance < bestDistance) {
      best = candidate;
      bestDistance = distance;
    }
  }
  return best;
}

// FastTracker 2's tone portamento moves the pitch value one way, the way it was given, and
// stops at the target from either side; once there it goes on rising, so that after a new
// note a slide from beyond the target lands on it at once.
int64_t trackerPortamento(ChannelState& ch, int64_t pp) {
  // With target 1000 and speed 64, falling from 1100 gives 1036; the next step would be 972, so it
  // stops at 1000 and turns to rising. From then on each rise passes the target and is cut back to
  // 1000. In any other direction state the pitch value stays as it is.
  const int64_t target = ch.portamentoTarget;
  if (ch.portamentoDirection == kPortamentoFalling) {
    pp -= ch.portamentoSpeed;
    if (pp <= target) {
      pp = target;
      ch.portamentoDirection = kPortamentoRising;
    }
  } else if (ch.portamentoDirection == kPortamentoRising) {
    pp += ch.portamentoSpeed;
    if (pp > target) pp = target;
  }
  return pp;
}

// Slides ch.period towards the target and derives the tick's period from it. Glissando rounds only
// the tick's copy: were ch.period rounded too, a speed below half a semitone would be lost on each
// tick and the slide would never move on.
void tonePortamentoTick(PlayerState& p, ChannelState& ch) {
  int64_t pp = ch.period;
  const int64_t target = ch.portamentoTarget;
  if (laterTick(p) && hasRule(p.rules, kRuleFt2PortamentoTargetKept)) {
    pp = trackerPortamento(ch, pp);
  } else if (laterTick(p) && pp != target) {
    // Each step is cut off at the target, so the slide can't swing around it when the distance is
    // not a multiple of the speed.
    if (pp < target)
      pp = pp + ch.portamentoSpeed > target ? target : pp + ch.portamentoSpeed;
    else
      pp = pp - ch.portamentoSpeed < target ? target : pp - ch.portamentoSpeed;
  }
  ch.period = static_cast<int32_t>(pp);
  if (!ch.glissando) {
    ch.tickPeriod = ch.period;
  } else if (linearPitch(p)) {
    // Rounds to the nearest semitone on the grid shifted by the pitch offset. With pp 1000 and
    // offset 100, 1228 is masked to 1024, and taking the offset off again gives 924.
    ch.tickPeriod =
        static_cast<int32_t>(((pp + ch.pitchOffset + 128) & ~int64_t{0xFF}) - ch.pitchOffset);
  } else {
    // Without linear pitch the notes are not evenly spaced, so a mask can't round them and the
    // nearest note has to be searched for.
    ch.tickPeriod = nearestNotePeriod(ch.period, ch.pitchOffset);
  }
}

// --- Effects ---

void arpeggioRow(PlayerState& p, ChannelState& ch) {
  // Code 0 with parameter 0 is also what a cell without an effect holds, so it must not count as
  // an arpeggio.
  if (p.cellParameter == 0) ch.activeEffect = kNoEffect;
  ch.arpeggioOffsets[0] = 0;
  ch.arpeggioOffsets[1] = paramX(p);
  ch.arpeggioOffsets[2] = paramY(p);
}
// Steps through the note itself, the x offset and the y offset by a counter of its own rather than
// the tick number: parameter 0x37 gives 0, 3, 7, 0 and so on. Smaller periods sound higher, so the
// offset is subtracted or scales the period by a 15-bit fraction.
void arpeggioTick(PlayerState& p, ChannelState& ch) {
  // Keeps the index inside the three offsets whatever the counter held before.
  if (ch.arpeggioCounter > 2) ch.arpeggioCounter = 0;
  const uint8_t o = ch.arpeggioOffsets[ch.arpeggioCounter] & 15;
  if (linearPitch(p))
    ch.tickPeriod = clampPitch(p, static_cast<int64_t>(ch.tickPeriod) - o * 256);
  else if (hasRule(p.rules, kRuleAmigaPeriods))
    ch.tickPeriod = clampPitch(p, amigaArpeggioPeriod(ch.tickPeriod, ch.pitchOffset, o));
  else
    ch.tickPeriod = clampPitch(p, (static_cast<int64_t>(ch.tickPeriod) * kPitchT2[o]) >> 15);
  ch.arpeggioCounter = static_cast<uint8_t>((ch.arpeggioCounter + 1) % 3);
}

void portamentoUpRow(PlayerState& p, ChannelState& ch) {
  // Parameter 0 keeps the earlier speed; up and down each remember their own. The factor 16 makes
  // 0x10 a step of 256, one semitone in linear pitch.
  if (p.cellParameter) ch.portamentoUpSpeed = p.cellParameter * 16;
}
void portamentoUpTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) setPeriod(p, ch, static_cast<int64_t>(ch.period) - ch.portamentoUpSpeed);
}
void portamentoDownRow(PlayerState& p, ChannelState& ch) {
  if (p.cellParameter) ch.portamentoDownSpeed = p.cellParameter * 16;
}
void portamentoDownTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) setPeriod(p, ch, static_cast<int64_t>(ch.period) + ch.portamentoDownSpeed);
}

void tonePortamentoRow(PlayerState& p, ChannelState& ch) {
  // Only the speed is set here; the target and direction used by the tick action are left as they
  // are.
  if (p.cellParameter) ch.portamentoSpeed = p.cellParameter * 16;
}

void vibratoRow(PlayerState& p, ChannelState& ch) {
  // Each nibble is remembered by itself: 0x40 changes the speed and keeps the depth, 0x08 the
  // reverse.
  if (paramY(p)) ch.vibratoDepth = static_cast<uint8_t>(paramY(p) * 4);
  if (paramX(p)) ch.vibratoSpeed = static_cast<uint8_t>(paramX(p) * 4);
}

void volumeSlideRow(PlayerState& p, ChannelState& ch) {
  // Codes 0x05, 0x06 and 0x0A all come through here, so they share one memory: a 0x0A with
  // parameter 0 goes on with the slide a 0x05 gave.
  if (p.cellParameter) ch.volumeSlideMemory = p.cellParameter;
}
// The row's parameter belongs to the volume slide alone; the portamento goes on at the speed set
// before.
void tonePortamentoVolumeSlideTick(PlayerState& p, ChannelState& ch) {
  tonePortamentoTick(p, ch);
  volumeSlideTick(p, ch);
}
void vibratoVolumeSlideTick(PlayerState& p, ChannelState& ch) {
  vibratoTick(p, ch);
  volumeSlideTick(p, ch);
}

void tremoloRow(PlayerState& p, ChannelState& ch) {
  if (paramY(p)) ch.tremoloDepth = static_cast<uint8_t>(paramY(p) * 4);
  if (paramX(p)) ch.tremoloSpeed = static_cast<uint8_t>(paramX(p) * 4);
}
void tremoloTick(PlayerState& p, ChannelState& ch) {
  const int32_t delta = (sine(p, ch.tremoloPosition) * ch.tremoloDepth) >> 6;
  // The sum is kept in a byte, so a negative one shows as the top bit: volume 10 with delta -20
  // becomes 246 and is set to 0. ch.channelVolume is untouched, so the tremolo leaves no lasting
  // change.
  uint8_t v = static_cast<uint8_t>(ch.tickVolume + delta);
  if (v & 0x80)
    v = 0;
  else if (v > 64)
    v = 64;
  ch.tickVolume = v;
  if (laterTick(p)) ch.tremoloPosition = static_cast<uint8_t>(ch.tremoloPosition + ch.tremoloSpeed);
}

void setPanningRow(PlayerState& p, ChannelState& ch) { setPanning(ch, p.cellParameter); }

void positionJumpRow(PlayerState& p, ChannelState&) {
  // Later commands on the row build on this: a jump to 5 followed by a break to 12 goes to order
  // 5, row 12, while the break first and the jump second goes to order 5, row 0.
  p.pendingOrder = p.cellParameter;
  p.pendingRow = 0;
  p.orderByLoop = 0;
}

void setVolumeRow(PlayerState& p, ChannelState& ch) { setVolume(ch, p.cellParameter); }

void patternBreakRow(PlayerState& p, ChannelState&) {
  // Under FastTracker 2's rule a loop's jump back earlier on the row does not keep the
  // song in this pattern.
  const bool loopOnly = p.orderByLoop && hasRule(p.rules, kRuleFt2LoopWithBreak);
  // An order already chosen by a jump on this row is kept, and the break then sets only the row.
  if (p.pendingOrder == kNoPendingOrder || loopOnly) p.pendingOrder = p.currentOrder + 1;
  // The parameter is read as two decimal digits: 0x12 means row 12, not 18.
  p.pendingRow = paramX(p) * 10u + paramY(p);
  p.orderByLoop = 0;
}

void speedTempoRow(PlayerState& p, ChannelState&) {
  // One code serves both: 0x1F sets speed 31, 0x20 sets tempo 32. Zero is ignored, so the speed
  // never becomes 0 through this command.
  if (p.cellParameter >= 32)
    p.tempo = p.cellParameter;
  else if (p.cellParameter != 0)
    p.speed = p.cellParameter;
}

void globalVolumeRow(PlayerState& p, ChannelState&) {
  p.globalVolume = p.cellParameter < 64 ? p.cellParameter : 64;
}
void globalVolumeSlideRow(PlayerState& p, ChannelState& ch) {
  // The volume is the song's but the memory is the channel's, so a parameter of 0 repeats this
  // channel's own last slide.
  if (p.cellParameter) ch.globalVolumeSlideMemory = p.cellParameter;
}
void globalVolumeSlideTick(PlayerState& p, ChannelState& ch) {
  if (!laterTick(p)) return;
  const uint8_t m = ch.globalVolumeSlideMemory;
  int32_t g = p.globalVolume;
  if (m >> 4)
    g = g + (m >> 4) > 64 ? 64 : g + (m >> 4);
  else
    g = g - (m & 15) < 0 ? 0 : g - (m & 15);
  p.globalVolume = static_cast<uint8_t>(g);
}

// Keeps the parameter for the tick actions of key-off, retrigger, note cut and note delay. Zero is
// stored like any other value, so these commands have no memory.
void tickParameterRow(PlayerState& p, ChannelState& ch) { ch.tickParameter = p.cellParameter; }

// A key-off silences at once an instrument whose volume envelope is a single point.
void keyOffTick(PlayerState& p, ChannelState& ch) {
  if (!laterTick(p) || p.tickCounter != ch.tickParameter) return;
  ch.keyOn = 0;
  if (ch.instrument && ch.instrument->volumeEnvelope.lastPoint == 0) ch.fadeLevel = 0;
}

void envelopePositionRow(PlayerState& p, ChannelState& ch) {
  // Both envelopes belong to the instrument, so a channel without one has no position to set.
  if (!ch.instrument) return;
  setEnvelopePosition(ch.instrument->volumeEnvelope, p.cellParameter, ch.volumeEnvelopePoint,
                      ch.volumeEnvelopeTick);
  setEnvelopePosition(ch.instrument->panningEnvelope, p.cellParameter, ch.panningEnvelopePoint,
                      ch.panningEnvelopeTick);
}

void panningSlideRow(PlayerState& p, ChannelState& ch) {
  if (p.cellParameter) ch.panningSlideMemory = p.cellParameter;
}
void panningSlideTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) {
    const uint8_t m = ch.panningSlideMemory;
    int32_t pan = ch.channelPanning;
    // The high nibble lowers the panning value and the low one raises it, the reverse of the
    // volume slide: 0x30 takes 3 off, 0x03 adds 3.
    if (m >> 4)
      pan = pan - (m >> 4) < 0 ? 0 : pan - (m >> 4);
    else
      pan = pan + (m & 15) > 255 ? 255 : pan + (m & 15);
    ch.channelPanning = static_cast<uint8_t>(pan);
  }
  ch.tickPanning = ch.channelPanning;
}

void multiRetriggerRow(PlayerState& p, ChannelState& ch) {
  // With parameter 0 the running count is kept as well, so the retrigger goes on evenly across
  // rows; any other parameter starts the count again.
  if (!p.cellParameter) return;
  ch.retriggerInterval = paramY(p);
  ch.retriggerVolumeChange = paramX(p);
  ch.retriggerCounter = 0;
}
// The result may lie outside 0 to 64, and the caller's setVolume clamps it. Change 6 is about five
// eighths (64 gives 40) and 14 one and a half (40 gives 60); 15 doubles, so 64 gives 128, which
// ends as 64.
int32_t retriggerVolume(uint8_t change, int32_t v) {
  switch (change) {
    case 1:
      return v - 1;
    case 2:
      return v - 2;
    case 3:
      return v - 4;
    case 4:
      return v - 8;
    case 5:
      return v - 16;
    case 6:
      return (v + v / 4) / 2;
    case 7:
      return v / 2;
    case 9:
      return v + 1;
    case 10:
      return v + 2;
    case 11:
      return v + 4;
    case 12:
      return v + 8;
    case 13:
      return v + 16;
    case 14:
      return v + v / 2;
    case 15:
      return 2 * v;
    default:
      return v;
  }
}
void multiRetriggerTick(PlayerState&, ChannelState& ch) {
  // The count is compared before it is raised, so interval 2 fires on every third call (counts 0,
  // 1, 2) and interval 0 on every call.
  const uint8_t c = ch.retriggerCounter;
  ch.retriggerCounter = static_cast<uint8_t>(c + 1);
  if (c != ch.retriggerInterval) return;
  ch.retriggerCounter = 0;
  ch.restartRequest = 0;
  // Changes 0 and 8 skip setVolume altogether, since even an unchanged value would overwrite the
  // tick's volume with the channel's.
  if (ch.retriggerVolumeChange != 0 && ch.retriggerVolumeChange != 8)
    setVolume(ch, retriggerVolume(ch.retriggerVolumeChange, ch.channelVolume));
}

void tremorRow(PlayerState& p, ChannelState& ch) {
  if (!p.cellParameter) return;
  // Each nibble stands for one tick more than its value: 0x21 gives 3 ticks on and a cycle of 5,
  // so 2 ticks off.
  ch.tremorOnLength = static_cast<uint8_t>(paramX(p) + 1);
  ch.tremorCycle = static_cast<uint8_t>(paramX(p) + 1 + paramY(p) + 1);
  // Under the FastTracker 2 rule the count runs on through a new parameter, so the on and off
  // phases do not restart with the row.
  if (!hasRule(p.rules, kRuleFt2Tremor)) ch.tremorCounter = 0;
}
void tremorTick(PlayerState& p, ChannelState& ch) {
  if (hasRule(p.rules, kRuleFt2Tremor)) {
    // On or off is decided on the ticks after the first and holds until the next such tick
    // (the sequencer silences the channel while it is off).
    if (!laterTick(p)) return;
    ch.tremorSilent = ch.tremorCounter >= ch.tremorOnLength;
    ch.tremorCounter = static_cast<uint8_t>(ch.tremorCounter + 1);
    // Not a test for equality: a new, shorter cycle can leave the running count already beyond its
    // end.
    if (ch.tremorCounter >= ch.tremorCycle) ch.tremorCounter = 0;
    return;
  }
  // Only the tick's volume is silenced, so the channel's volume is still there when the on phase
  // returns.
  if (ch.tremorCounter >= ch.tremorOnLength) ch.tickVolume = 0;
  if (laterTick(p)) {
    ch.tremorCounter = static_cast<uint8_t>(ch.tremorCounter + 1);
    if (ch.tremorCounter >= ch.tremorCycle) ch.tremorCounter = 0;
  }
}

void extraFinePortamentoRow(PlayerState& p, ChannelState& ch) {
  const uint8_t y = paramY(p);
  // The high nibble picks the direction and other values do nothing. The step is a quarter of the
  // fine portamento's: 0x13 lowers the period by 12.
  if (paramX(p) == 1) {
    if (y) ch.extraFineUpMemory = y;
    setPeriod(p, ch, static_cast<int64_t>(ch.period) - ch.extraFineUpMemory * 4);
  } else if (paramX(p) == 2) {
    if (y) ch.extraFineDownMemory = y;
    setPeriod(p, ch, static_cast<int64_t>(ch.period) + ch.extraFineDownMemory * 4);
  }
}

void finePortamentoUpRow(PlayerState& p, ChannelState& ch) {
  if (p.cellParameter) ch.finePortamentoUpMemory = p.cellParameter;
  // Applied once, as the row is read; there is no tick action to repeat it.
  setPeriod(p, ch, static_cast<int64_t>(ch.period) - ch.finePortamentoUpMemory * 16);
}
void finePortamentoDownRow(PlayerState& p, ChannelState& ch) {
  if (p.cellParameter) ch.finePortamentoDownMemory = p.cellParameter;
  setPeriod(p, ch, static_cast<int64_t>(ch.period) + ch.finePortamentoDownMemory * 16);
}

void glissandoRow(PlayerState& p, ChannelState& ch) { ch.glissando = p.cellParameter; }
void vibratoWaveformRow(PlayerState& p, ChannelState& ch) {
  ch.vibratoWaveform = p.cellParameter & 3;
}
void tremoloWaveformRow(PlayerState& p, ChannelState& ch) {
  ch.tremoloWaveform = p.cellParameter & 3;
}

// Scream Tracker's loop: one for the song (kept in the first channel's record), its count
// the jumps still to make, so that loop commands of other channels on the same row share it.
void songLoopRow(PlayerState& p) {
  ChannelState& loop = p.channels[0];
  if (p.cellParameter == 0) {
    loop.patternLoopRow = static_cast<uint8_t>(p.currentRow);
    return;
  }
  bool jump = true;
  // A count of 0 means no loop is running. With parameter 2 the first pass sets 2 and jumps, the
  // second leaves 1 and jumps, the third leaves 0 and goes on, so the section plays three times.
  if (loop.patternLoopCount == 0) {
    loop.patternLoopCount = p.cellParameter;
  } else {
    loop.patternLoopCount = static_cast<uint8_t>(loop.patternLoopCount - 1);
    jump = loop.patternLoopCount != 0;
  }
  if (!jump) {
    // The start moves past the finished loop, so a later loop command without a start of its own
    // does not return into this one.
    loop.patternLoopRow = static_cast<uint8_t>(p.currentRow + 1);
    if (hasRule(p.rules, kRuleSt3LoopBeforeBreak) && p.loopJump) {
      // Ending on the row of another channel's jump back: on to the next pattern.
      p.loopJump = 0;
      if (p.pendingOrder == kNoPendingOrder) p.pendingOrder = p.currentOrder + 1;
      p.pendingRow = 0;
    }
    return;
  }
  if (hasRule(p.rules, kRuleSt3LoopBeforeBreak)) {
    p.loopJump = 1;  // taken at the end of the row, whatever breaks or jumps it has
    p.loopJumpRow = loop.patternLoopRow;
  } else {
    // Without the rule the jump goes through the ordinary pending position and replaces what an
    // earlier command on the row put there.
    p.pendingRow = loop.patternLoopRow;
    p.pendingOrder = p.currentOrder;
  }
}

void patternLoopRow(PlayerState& p, ChannelState& ch) {
  if (hasRule(p.rules, kRuleSt3SongLoop)) {
    songLoopRow(p);
    return;
  }
  if (p.cellParameter == 0) {
    ch.patternLoopRow = static_cast<uint8_t>(p.currentRow);
    return;
  }
  // This loop belongs to the channel and counts upwards: with parameter 2, counts 1 and 2 jump,
  // and 3 ends the loop and clears the count.
  ch.patternLoopCount = static_cast<uint8_t>(ch.patternLoopCount + 1);
  if (ch.patternLoopCount <= p.cellParameter) {
    // The row is replaced even where the order below is kept, so a break earlier on the row then
    // enters its pattern at the loop's row.
    p.pendingRow = ch.patternLoopRow;
    // FastTracker 2: a break or jump on the row keeps its order; the next pattern starts
    // where the loop jumped to when this one ends by itself.
    if (p.pendingOrder == kNoPendingOrder || !hasRule(p.rules, kRuleFt2LoopWithBreak)) {
      p.pendingOrder = p.currentOrder;
      // Tells a pattern break later on the row that the pending order came from a loop, not from a
      // jump or break.
      p.orderByLoop = 1;
    }
    p.leftoverBreakRow = ch.patternLoopRow;
  } else {
    ch.patternLoopCount = 0;
    ch.patternLoopRow = static_cast<uint8_t>(p.currentRow + 1);
  }
}

// The factor 17 spreads the 16 steps over the full byte: 0 gives 0, 8 gives 136 and 15 gives 255.
void coarsePanningRow(PlayerState& p, ChannelState& ch) { setPanning(ch, p.cellParameter * 17u); }

void retriggerTick(PlayerState& p, ChannelState& ch) {
  // Zero is tested first because the remainder by 0 is undefined. Parameter 3 restarts the note at
  // tick counts 3, 6, 9 and so on.
  if (ch.tickParameter != 0 && p.tickCounter % ch.tickParameter == 0) ch.restartRequest = 0;
}

void fineVolumeUpRow(PlayerState& p, ChannelState& ch) {
  if (p.cellParameter) ch.fineVolumeUpMemory = p.cellParameter;
  setVolume(ch, ch.channelVolume + ch.fineVolumeUpMemory);
}
void fineVolumeDownRow(PlayerState& p, ChannelState& ch) {
  if (p.cellParameter) ch.fineVolumeDownMemory = p.cellParameter;
  setVolume(ch, ch.channelVolume - ch.fineVolumeDownMemory);
}

void noteCutTick(PlayerState& p, ChannelState& ch) {
  // Only the volume goes to 0; the note is not ended, so a later volume command can bring it back.
  if (laterTick(p) && p.tickCounter == ch.tickParameter) setVolume(ch, 0);
}

void noteDelayTick(PlayerState& p, ChannelState& ch) {
  if (!laterTick(p) || p.tickCounter != ch.tickParameter) return;
  if (hasRule(p.rules, kRuleFt2NoteDelay)) {
    triggerDelayedEntry(p, ch);
    return;
  }
  p.delayedTrigger = 1;
  // The player's current cell is rewritten from what the channel remembers before the trigger
  // reads it. Effect and volume are emptied so that the delay and the row's volume command do not
  // take part again.
  p.cellNote = ch.lastNote;
  p.cellInstrument = ch.instrumentNumber;
  p.cellEffect = kNoEffect;
  p.cellVolume = 0;
  triggerNote(p, ch);
}

void patternDelayRow(PlayerState& p, ChannelState&) { p.patternDelay = p.cellParameter; }

void sampleOffsetRow(PlayerState& p, ChannelState& ch) {
  // The memory is kept only under this rule, and parameter 0 leaves it as it was.
  if (hasRule(p.rules, kRuleFt2OffsetMemory) && p.cellParameter) ch.sampleOffsetMemory = p.cellParameter;
}

// --- Volume commands (p.cellVolume holds the low nibble y) ---

void vcSetVolumeRow(PlayerState& p, ChannelState& ch) {
  // The command is the volume byte's high nibble and cellVolume the low one, so bytes 0x10 to 0x4F
  // mean 0 to 63: 0x2A gives 32 + 10 - 16 = 26.
  setVolume(ch, ch.volumeCommand * 16 + p.cellVolume - 0x10);
}
void vcFullVolumeRow(PlayerState& p, ChannelState& ch) {
  if (p.cellVolume != 0 && hasRule(p.rules, kRuleFt2VolumeBytesAbove64)) return;  // 0x51..0x5F
  setVolume(ch, 64);
}
void vcSlideMemoryRow(PlayerState& p, ChannelState& ch) {
  // One memory serves the volume and panning slides of this column. Zero is stored too, so unlike
  // the effect slides a command with 0 moves nothing.
  ch.volumeColumnSlideMemory = p.cellVolume;
}
void vcSlideDownTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) setVolume(ch, ch.channelVolume - ch.volumeColumnSlideMemory);
  ch.tickVolume = ch.channelVolume;
}
void vcSlideUpTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) setVolume(ch, ch.channelVolume + ch.volumeColumnSlideMemory);
  ch.tickVolume = ch.channelVolume;
}
void vcFineDownRow(PlayerState& p, ChannelState& ch) {
  setVolume(ch, ch.channelVolume - p.cellVolume);
}
void vcFineUpRow(PlayerState& p, ChannelState& ch) {
  setVolume(ch, ch.channelVolume + p.cellVolume);
}
void vcVibratoSpeedRow(PlayerState& p, ChannelState& ch) {
  // Sets the speed only, with no tick action in the table; the vibrato itself is run by command
  // 0xB or the vibrato effects, which share these fields.
  if (p.cellVolume) ch.vibratoSpeed = static_cast<uint8_t>(p.cellVolume * 4);
}
void vcVibratoRow(PlayerState& p, ChannelState& ch) {
  if (p.cellVolume) ch.vibratoDepth = static_cast<uint8_t>(p.cellVolume * 4);
}
void vcPanningRow(PlayerState& p, ChannelState& ch) { setPanning(ch, p.cellVolume * 17u); }
void vcPanningLeftTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) {
    // Worked out as a signed int, so a slide past the left end stops at 0 and does not wrap to the
    // right: 5 less 9 gives 0, not 252.
    const int32_t pan = ch.channelPanning - ch.volumeColumnSlideMemory;
    ch.channelPanning = static_cast<uint8_t>(pan < 0 ? 0 : pan);
  }
  ch.tickPanning = ch.channelPanning;
}
void vcPanningRightTick(PlayerState& p, ChannelState& ch) {
  if (laterTick(p)) {
    const int32_t pan = ch.channelPanning + ch.volumeColumnSlideMemory;
    ch.channelPanning = static_cast<uint8_t>(pan > 255 ? 255 : pan);
  }
  ch.tickPanning = ch.channelPanning;
}
void vcTonePortamentoRow(PlayerState& p, ChannelState& ch) {
  // Sixteen times as coarse as the effect's own parameter: 3 here gives 768, the same speed as
  // effect 0x03 with 0x30.
  if (p.cellVolume) ch.portamentoSpeed = p.cellVolume * 256;
}

}  // namespace

// Indexed by effect code, so an entry's place is its meaning and unused codes need their empty
// pair. The first action is for reading the row, the second for the ticks; null means there is
// nothing to do.
const Command kEffectCommands[kEffectCodes] = {
    /* 0x00 */ {arpeggioRow, arpeggioTick},
    /* 0x01 */ {portamentoUpRow, portamentoUpTick},
    /* 0x02 */ {portamentoDownRow, portamentoDownTick},
    /* 0x03 */ {tonePortamentoRow, tonePortamentoTick},
    /* 0x04 */ {vibratoRow, vibratoTick},
    /* 0x05 */ {volumeSlideRow, tonePortamentoVolumeSlideTick},
    /* 0x06 */ {volumeSlideRow, vibratoVolumeSlideTick},
    /* 0x07 */ {tremoloRow, tremoloTick},
    /* 0x08 */ {setPanningRow, nullptr},
    /* 0x09 */ {sampleOffsetRow, nullptr},  // the offset itself: read by note start
    /* 0x0A */ {volumeSlideRow, volumeSlideTick},
    /* 0x0B */ {positionJumpRow, nullptr},
    /* 0x0C */ {setVolumeRow, nullptr},
    /* 0x0D */ {patternBreakRow, nullptr},
    /* 0x0E */ {nullptr, nullptr},
    /* 0x0F */ {speedTempoRow, nullptr},
    /* 0x10 */ {globalVolumeRow, nullptr},
    /* 0x11 */ {globalVolumeSlideRow, globalVolumeSlideTick},
    /* 0x12 */ {nullptr, nullptr},
    /* 0x13 */ {nullptr, nullptr},
    /* 0x14 */ {tickParameterRow, keyOffTick},
    /* 0x15 */ {envelopePositionRow, nullptr},
    /* 0x16 */ {nullptr, nullptr},
    /* 0x17 */ {nullptr, nullptr},
    /* 0x18 */ {nullptr, nullptr},
    /* 0x19 */ {panningSlideRow, panningSlideTick},
    /* 0x1A */ {nullptr, nullptr},
    /* 0x1B */ {multiRetriggerRow, multiRetriggerTick},
    /* 0x1C */ {nullptr, nullptr},  // marker
    /* 0x1D */ {tremorRow, tremorTick},
    /* 0x1E */ {nullptr, nullptr},
    /* 0x1F */ {nullptr, nullptr},
    /* 0x20 */ {nullptr, nullptr},  // marker
    /* 0x21 */ {extraFinePortamentoRow, nullptr},
    /* 0x22 */ {nullptr, nullptr},
    /* 0x23 */ {nullptr, nullptr},
    /* 0x24 */ {nullptr, nullptr},
    /* 0x25 */ {finePortamentoUpRow, nullptr},
    /* 0x26 */ {finePortamentoDownRow, nullptr},
    /* 0x27 */ {glissandoRow, nullptr},
    /* 0x28 */ {vibratoWaveformRow, nullptr},
    /* 0x29 */ {nullptr, nullptr},
    /* 0x2A */ {patternLoopRow, nullptr},
    /* 0x2B */ {tremoloWaveformRow, nullptr},
    /* 0x2C */ {coarsePanningRow, nullptr},
    /* 0x2D */ {tickParameterRow, retriggerTick},
    /* 0x2E */ {fineVolumeUpRow, nullptr},
    /* 0x2F */ {fineVolumeDownRow, nullptr},
    /* 0x30 */ {tickParameterRow, noteCutTick},
    /* 0x31 */ {tickParameterRow, noteDelayTick},
    /* 0x32 */ {patternDelayRow, nullptr},
    /* 0x33 */ {nullptr, nullptr},  // marker
};

// Indexed by the volume byte's high nibble. Entries 1 to 4 share one action, which tells them
// apart by ch.volumeCommand, so that field must hold the nibble before the action runs.
const Command kVolumeCommands[16] = {
    /* 0x0 */ {nullptr, nullptr},
    /* 0x1 */ {vcSetVolumeRow, nullptr},
    /* 0x2 */ {vcSetVolumeRow, nullptr},
    /* 0x3 */ {vcSetVolumeRow, nullptr},
    /* 0x4 */ {vcSetVolumeRow, nullptr},
    /* 0x5 */ {vcFullVolumeRow, nullptr},
    /* 0x6 */ {vcSlideMemoryRow, vcSlideDownTick},
    /* 0x7 */ {vcSlideMemoryRow, vcSlideUpTick},
    /* 0x8 */ {vcFineDownRow, nullptr},
    /* 0x9 */ {vcFineUpRow, nullptr},
    /* 0xA */ {vcVibratoSpeedRow, nullptr},
    /* 0xB */ {vcVibratoRow, vibratoTick},
    /* 0xC */ {vcPanningRow, nullptr},
    /* 0xD */ {vcSlideMemoryRow, vcPanningLeftTick},
    /* 0xE */ {vcSlideMemoryRow, vcPanningRightTick},
    /* 0xF */ {vcTonePortamentoRow, tonePortamentoTick},
};
