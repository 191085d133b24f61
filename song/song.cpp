// Defaults and the safety check shared by every producer of a song.
#include "song/song.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "player/mxm_format.h"
#include "player/pitch.h"

namespace {

// Linear-mode clamps: 72 semitones above and 96 below the reference note.
constexpr int32_t kLinearLowest = -18432;
// Values are in 1/256 semitone and grow as the pitch falls, so the lowest value is the highest
// note: -72 * 256 = -18432 and 96 * 256 = 24576.
constexpr int32_t kLinearHighest = 24576;

std::string checkEnvelope(const SongEnvelope& e, uint32_t instrument, const char* which,
                          uint32_t maxDuration) {
  // Tested first because the loops below index the 12-entry arrays up to lastPoint, which as a
  // byte could reach 255.
  if (e.lastPoint >= kEnvelopePoints)
    return formatLine("instrument %u: %s envelope has more than 12 points", instrument, which);
  // The last point has no next point to run to, so its duration is not tested; with lastPoint 0 no
  // duration is.
  for (uint32_t i = 0; i < e.lastPoint; ++i) {
    if (e.duration[i] == 0 || e.duration[i] > maxDuration)
      return formatLine("instrument %u: %s envelope point %u lasts %u ticks (1..%u allowed)", instrument,
                        which, i, e.duration[i], maxDuration);
  }
  for (uint32_t i = 0; i <= e.lastPoint; ++i) {
    if (e.value[i] > 64)
      return formatLine("instrument %u: %s envelope value %u above 64", instrument, which, e.value[i]);
  }
  if (e.loopEnd <= e.lastPoint && e.loopStart > e.lastPoint)
    return formatLine("instrument %u: %s envelope loop starts past its last point", instrument, which);
  return {};
}

std::string checkSample(const SongSample& s, uint32_t instrument, uint32_t index) {
  if (s.type & ~(kSample16Bit | kSampleLoop | kSamplePingPong))
    return formatLine("instrument %u sample %u: unknown sample type bits 0x%02X", instrument, index, s.type);
  // More values than `end` are fine, since a looping sample may store what interpolation reads
  // after the loop; fewer would let playback run off the vector.
  if (s.values.size() < s.end)
    return formatLine("instrument %u sample %u: %zu values stored, %u played", instrument, index,
                      s.values.size(), s.end);
  // This also turns down a looping sample with an end of 0, as loopStart 0 is not below it. For
  // one-shot samples loopStart is not looked at.
  if ((s.type & (kSampleLoop | kSamplePingPong)) && s.loopStart >= s.end)
    return formatLine("instrument %u sample %u: loop start %u not below loop end %u", instrument, index,
                      s.loopStart, s.end);
  if (s.volume > 64)
    return formatLine("instrument %u sample %u: volume %u above 64", instrument, index, s.volume);
  // 8-bit samples share the 16-bit storage, so a value such as 200 would fit here but turn into
  // -56 when cut to a byte.
  if (!(s.type & kSample16Bit)) {
    for (int16_t v : s.values) {
      if (v < -128 || v > 127)
        return formatLine("instrument %u sample %u: 8-bit value out of range", instrument, index);
    }
  }
  return {};
}

}  // namespace

int32_t defaultLowestPitch(bool linear) {
  return linear ? kLinearLowest : static_cast<int32_t>(expPitch(-kLinearLowest));
}
int32_t defaultHighestPitch(bool linear) {
  return linear ? kLinearHighest : static_cast<int32_t>(expPitch(-kLinearHighest));
}

// Everything the song held is dropped, so call this before filling it. The result has no orders
// yet and fails checkSong until some are added.
void initSong(Song& song, bool linear) {
  song = Song{};
  song.linear = linear;
  song.lowestPitch = defaultLowestPitch(linear);
  song.highestPitch = defaultHighestPitch(linear);
  std::memset(song.channelPanning, 128, sizeof song.channelPanning);
}

// Stops at the first fault. The order of the tests matters: later ones index and subtract without
// guards because earlier ones have returned.
std::string checkSong(const Song& song) {
  if (song.channels < 1 || song.channels > kSongMaxChannels)
    return formatLine("%u channels (the player has 1 to 32)", song.channels);
  if (song.orders.empty() || song.orders.size() > kSongMaxOrders)
    return formatLine("%zu orders (1 to 256 allowed)", song.orders.size());
  if (song.restartOrder >= song.orders.size())
    return formatLine("restart order %u is past the last order %zu", song.restartOrder,
                      song.orders.size() - 1);
  if (song.speed == 0 || song.tempo == 0) return "initial speed or tempo is 0";
  if (song.patterns.size() > kSongMaxPatterns)
    return formatLine("%zu patterns (at most 256)", song.patterns.size());
  // The order list is known not to be empty here, so a song without patterns fails on order 0.
  for (size_t i = 0; i < song.orders.size(); ++i) {
    if (song.orders[i] >= song.patterns.size())
      return formatLine("order %zu plays pattern %u, which the song does not have", i, song.orders[i]);
  }
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    const SongPattern& pat = song.patterns[p];
    if (pat.rows == 0) return formatLine("pattern %zu has no rows", p);
    // Cells are found as row * channels + channel, so the count must match exactly: 64 rows of 8
    // channels need 512.
    if (pat.cells.size() != size_t{pat.rows} * song.channels)
      return formatLine("pattern %zu: cell count mismatch", p);
    // Instrument numbers are not tested: a cell may name one the song lacks, and settleKeptPanning
    // allows for that.
    for (const SongCell& c : pat.cells) {
      if (c.note > kNoteKeyOff) return formatLine("pattern %zu: note value %u is no note", p, c.note);
    }
  }
  if (song.instruments.size() > kSongMaxInstruments)
    return formatLine("%zu instruments (the player has at most 128)", song.instruments.size());
  size_t blocks = 0;
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const SongInstrument& ins = song.instruments[i];
    const uint32_t number = static_cast<uint32_t>(i + 1);
    if (ins.samples.size() > kSongMaxSamples)
      return formatLine("instrument %u has %zu samples (the player has at most 16)", number,
                        ins.samples.size());
    blocks += ins.samples.size();
    // Volume durations may use all 16 bits, panning ones only 8; readEnvelope clamps to the same
    // two ranges.
    std::string e = checkEnvelope(ins.volume, number, "volume", 0xFFFF);
    if (e.empty()) e = checkEnvelope(ins.panning, number, "panning", 255);
    if (!e.empty()) return e;
    if (ins.vibratoWaveform > 3)
      return formatLine("instrument %u: auto-vibrato waveform %u", number, ins.vibratoWaveform);
    for (size_t s = 0; s < ins.samples.size(); ++s) {
      e = checkSample(ins.samples[s], number, static_cast<uint32_t>(s));
      if (!e.empty()) return e;
    }
  }
  for (const SongStereo& st : song.stereoSamples) {
    if (st.instrument >= song.instruments.size() || st.sample >= song.instruments[st.instrument].samples.size())
      return formatLine("a stereo sample names instrument %u sample %u, which the song lacks", st.instrument + 1,
                        st.sample);
    const size_t values = song.instruments[st.instrument].samples[st.sample].values.size();
    if (st.left.size() != values || st.right.size() != values)
      return formatLine("instrument %u sample %u: its stereo channels are not as long as it", st.instrument + 1,
                        st.sample);
    blocks += 2;  // the mix, then the left and the right channel
  }
  // 128 instruments of 16 samples make exactly 2,048, so only stereo channels can push the sum
  // over: 2,047 samples with one of them stereo give 2,049.
  if (blocks > kSongMaxSampleBlocks) return formatLine("%zu samples (the player has at most 2,048)", blocks);
  return {};
}

// Text beyond 239 characters is cut off by vsnprintf. Strings must be passed as const char*, as
// the format's %s cannot take a std::string.
std::string formatLine(const char* format, ...) {
  char line[240];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// xmEffectOf and songEffectOf rely on this, so a code left out here is dropped when XM files are
// read or written. Only the code is looked at, not the parameter.
bool effectActs(uint8_t code) {
  switch (code) {
    case kEffectArpeggio:
    case kEffectPortamentoUp:
    case kEffectPortamentoDown:
    case kEffectTonePortamento:
    case kEffectVibrato:
    case kEffectTonePortamentoVolumeSlide:
    case kEffectVibratoVolumeSlide:
    case kEffectTremolo:
    case kEffectSetPanning:
    case kEffectSampleOffset:
    case kEffectVolumeSlide:
    case kEffectPositionJump:
    case kEffectSetVolume:
    case kEffectPatternBreak:
    case kEffectSpeedTempo:
    case kEffectGlobalVolume:
    case kEffectGlobalVolumeSlide:
    case kEffectKeyOff:
    case kEffectEnvelopePosition:
    case kEffectPanningSlide:
    case kEffectMultiRetrigger:
    case kEffectTremor:
    case kEffectExtraFinePortamento:
    case kEffectFinePortamentoUp:
    case kEffectFinePortamentoDown:
    case kEffectGlissando:
    case kEffectVibratoWaveform:
    case kEffectPatternLoop:
    case kEffectTremoloWaveform:
    case kEffectCoarsePanning:
    case kEffectRetrigger:
    case kEffectFineVolumeUp:
    case kEffectFineVolumeDown:
    case kEffectNoteCut:
    case kEffectNoteDelay:
    case kEffectPatternDelay:
      return true;
    default:
      return false;
  }
}
