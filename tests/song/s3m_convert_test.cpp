// The S3M reader in process: header and channel settings, samples as stored, the order
// list, and the effects as the player's commands with Scream Tracker's memory and rules.
#include <gtest/gtest.h>

#include <cstring>

#include "player/mxm_format.h"
#include "tests/song/s3m_builder.h"
#include "tests/song/test_song.h"
#include "song/s3m.h"

namespace {

// What one call of the reader gave back. An empty error means the file was accepted; the tests
// check that before they index into the song, whose vectors may hold nothing after a failure.
struct Read {
  std::string error;
  Song song;
  std::vector<std::string> warnings;
};

// Writes the spec to S3M bytes and reads those back, so the tests cover builder and reader as a
// pair. The bytes are gone once this returns, so the song must hold its own copy of whatever it
// keeps from them.
Read readSpec(const S3mSpec& spec) {
  Read r;
  const std::vector<uint8_t> file = writeS3mFile(spec);
  r.error = readS3m(file.data(), file.size(), r.song, r.warnings);
  return r;
}

// Matches a part of a warning, so a test names just the telling words and the rest of the message
// may change.
bool warned(const Read& r, const char* text) {
  for (const std::string& w : r.warnings) {
    if (w.find(text) != std::string::npos) return true;
  }
  return false;
}

// The base the tests alter: one order and two sawtooth samples. The second has volume 20 so that a
// cell taking its volume from instrument 2 can be told from one taking 64 from instrument 1.
S3mSpec oneSampleSpec() {
  S3mSpec s;
  s.orders = {0};
  s.samples.push_back(s3mSaw(16));
  s.samples.push_back(s3mSaw(16));
  s.samples[1].volume = 20;
  // Writing even a blank cell makes pattern 0 exist, which order 0 needs when a test adds no cells
  // of its own.
  s.at(0, 0, 0) = S3mCell{};
  return s;
}

// A cell with the effect first, since most cases below set nothing else. Command 0 stays 0, for no
// effect, and does not go through s3mCommand, which takes a letter.
S3mCell e(char command, uint8_t info, uint8_t note = kS3mNoNote, uint8_t instrument = 0,
          uint8_t volume = kS3mNoVolume) {
  return S3mCell{note, instrument, volume, command ? s3mCommand(command) : uint8_t{0}, info};
}

}  // namespace

TEST(S3mReader, ChannelSettingsAndPanning) {
  S3mSpec s = oneSampleSpec();
  const uint8_t settings[6] = {0x00, 0x88, 0x09, 0xFF, 0x10, 0x01};  // L1, disabled, R2, unused, AdLib, L2
  // The other 26 channels keep the builder's default of unused. Of these six, S3M channels 0, 2
  // and 5 are enabled sample channels and become the song's channels 0, 1 and 2.
  std::memcpy(s.channelSettings, settings, 6);
  s.at(0, 0, 2) = e(0, 0, s3mNote(4, 0), 1);
  s.at(0, 0, 1) = e(0, 0, s3mNote(4, 0), 1);  // on a disabled channel: not played
  s.panningTable = true;
  s.panning[5] = 0x20 | 9;  // L2 set to 9 of 15
  s.panning[0] = 9;         // without bit 5: the default stays
  Read r = readSpec(s);
  ASSERT_EQ("", r.error);
  EXPECT_EQ(3u, r.song.channels);
  // The left default is 51 and the right 204. The table's 9 of 15 becomes 9 * 17 = 153, the range
  // 0..15 spread over 0..255. Channel 0 stays at 51 although its table entry holds 9, because bit
  // 5 is clear there.
  EXPECT_EQ(51, r.song.channelPanning[0]);
  EXPECT_EQ(204, r.song.channelPanning[1]);
  EXPECT_EQ(153, r.song.channelPanning[2]);
  EXPECT_TRUE(warned(r, "AdLib"));
  EXPECT_FALSE(r.song.linear);
  EXPECT_TRUE(r.song.keepPanning);
  const SongPattern& pat = r.song.patterns[r.song.orders[0]];
  // Song notes count semitones from 1, with 0 for none: C-4 is 4 * 12 + 0 + 1 = 49.
  EXPECT_EQ(49, pat.cells[1].note);  // S3M channel 2 is the song's channel 1
  // The note on disabled S3M channel 1 must not slip into a neighbouring song channel.
  EXPECT_EQ(0, pat.cells[0].note);

  // Bit 7 of the master byte is the stereo flag. With it clear, the centre wins over both the
  // channel's side and the panning table, which is still set here for channel 5.
  s.master = 0x30;  // mono: every channel in the centre
  r = readSpec(s);
  for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(128, r.song.channelPanning[c]);

  // With no channel left to play the reader refuses the module instead of giving back a song of no
  // channels.
  std::memset(s.channelSettings, 0xFF, 32);
  EXPECT_EQ("no channel of the S3M module is an enabled sample channel", readSpec(s).error);
}

// Every sample channel setting once, 0..15 on the even S3M channels and the same settings
// disabled (bit 7) on the odd ones: 0..7 play on the left, 8..15 on the right, the disabled
// ones not at all, and each enabled channel keeps its notes.
TEST(S3mReader, EachChannelSettingOnItsSideOrNotPlayed) {
  S3mSpec s = oneSampleSpec();
  for (uint8_t c = 0; c < 32; ++c) {
    // Channel 4 gets setting 2, and channel 5 gets 0x82, the same setting disabled.
    s.channelSettings[c] = static_cast<uint8_t>((c & 1 ? 0x80 : 0) | c / 2);
    // A different note in each channel shows which S3M channel a song channel came from: channel
    // 14 has octave 2, semitone 2, which is song note 2 * 12 + 2 + 1 = 27.
    s.at(0, 0, c) = e(0, 0, s3mNote(1 + c / 12, c % 12), 1);  // song note c + 13
  }
  const Read r = readSpec(s);
  ASSERT_EQ("", r.error);
  ASSERT_EQ(16u, r.song.channels);
  const SongPattern& pat = r.song.patterns[r.song.orders[0]];
  // Setting n sits on S3M channel 2n and becomes song channel n, so its note is 2n + 13, an odd
  // number. An even note would come from a disabled channel.
  for (uint32_t setting = 0; setting < 16; ++setting) {
    EXPECT_EQ(setting < 8 ? 51 : 204, int{r.song.channelPanning[setting]}) << "setting " << setting;
    EXPECT_EQ(2 * setting + 13, pat.cells[setting].note) << "setting " << setting;
  }
}

TEST(S3mReader, SamplesAsStored) {
  // The first fields go into the sample's spec, those marked expected are compared with the song's
  // sample. The volume serves as both, clamped to 64 for the comparison.
  struct Case {
    const char* name;
    uint16_t format;
    bool wide, stereo, loop;
    uint32_t loopStart, loopEnd, c2spd;
    uint8_t volume;
    uint8_t type;          // expected
    uint32_t end, loopAt;  // expected
    int16_t pitchOffset;   // expected
  };
  // Pitch offsets are 256 to the semitone, 3072 to the octave, counted from 8363 Hz: 16726 gives
  // 3072, 4181 gives -3072, and a rate of 0 is taken as no offset. A loop end of 99 is cut to the
  // sample's 16 values; a loop from 9 to 9 is empty, so the sample plays as a one-shot.
  const Case cases[] = {
      {"unsigned 8-bit", 2, false, false, false, 0, 0, 8363, 30, 0, 16, 0, 0},
      {"signed 8-bit", 1, false, false, false, 0, 0, 16726, 64, 0, 16, 0, 3072},
      {"unsigned 16-bit loop", 2, true, false, true, 4, 12, 4181, 64, kSample16Bit | kSampleLoop, 12, 4,
       -3072},
      {"signed 16-bit", 1, true, false, false, 0, 0, 0, 64, kSample16Bit, 16, 0, 0},
      {"stereo, loop past the end", 2, false, true, true, 2, 99, 8363, 99, kSampleLoop, 16, 2, 0},
      {"loop start not below its end", 2, false, false, true, 9, 9, 8363, 64, 0, 16, 0, 0},
  };
  for (const Case& c : cases) {
    S3mSpec s = oneSampleSpec();
    s.format = c.format;
    S3mSampleSpec& in = s.samples[0];
    // Uneven values from -100 to 85, which fit 8 bits and, times 300, still fit 16. The
    // subtraction is done in size_t and wraps for small remainders; the cast to int16_t brings the
    // negative value back.
    for (size_t i = 0; i < in.values.size(); ++i) in.values[i] = static_cast<int16_t>((i * 37 % 200) - 100);
    if (c.wide)
      for (int16_t& v : in.values) v = static_cast<int16_t>(v * 300);
    in.wide = c.wide;
    in.stereo = c.stereo;
    in.loop = c.loop;
    in.loopStart = c.loopStart;
    in.loopEnd = c.loopEnd;
    in.c2spd = c.c2spd;
    in.volume = c.volume;
    const Read r = readSpec(s);
    ASSERT_EQ("", r.error) << c.name;
    const SongSample& out = r.song.instruments[0].samples.at(0);
    EXPECT_EQ(c.type, out.type) << c.name;
    EXPECT_EQ(c.end, out.end) << c.name;
    EXPECT_EQ(c.loopAt, out.loopStart) << c.name;
    EXPECT_EQ(c.pitchOffset, out.pitchOffset) << c.name;
    EXPECT_EQ(std::min<uint8_t>(c.volume, 64), out.volume) << c.name;
    // Values past a loop's end are kept only as far as interpolation reads.
    ASSERT_EQ(std::min<size_t>(16, c.end + 2), out.values.size()) << c.name;
    // The loop ending at 12 keeps 14 values. Values 12 and 13 must be the file's own, not copies
    // from the loop's start.
    for (size_t i = 0; i < out.values.size(); ++i) {
      // The builder stores a stereo sample's right channel at half the left's values.
      const int32_t v = in.values[i];
      // The mix is half the sum, rounded down by the shift, while the halved right channel is
      // rounded towards zero: -26 has -13 on the right, and -39 >> 1 is -20.
      EXPECT_EQ(c.stereo ? (v + v / 2) >> 1 : v, out.values[i]) << c.name << " value " << i;
    }
    EXPECT_EQ(c.stereo, warned(r, "stereo samples are mixed to mono")) << c.name;
  }

  // An empty slot and an AdLib instrument are instruments whose notes are silent.
  S3mSpec s = oneSampleSpec();
  s.samples[0].type = 0;
  s.samples[1].type = 2;
  const Read r = readSpec(s);
  ASSERT_EQ("", r.error);
  for (const SongInstrument& ins : r.song.instruments) {
    ASSERT_EQ(1u, ins.samples.size());
    // An end of 0 makes the notes silent, while the instrument itself stays in the list.
    EXPECT_EQ(0u, ins.samples[0].end);
  }
  EXPECT_TRUE(warned(r, "AdLib (FM) instruments are not played"));
}

TEST(S3mReader, OrderListMarkersEndAndJumps) {
  S3mSpec s = oneSampleSpec();
  // Positions 0 and 2 are the ones played: the marker is skipped and the end mark cuts off the
  // last 0. Jumps name positions in this list, so they have to be renumbered to the song's two
  // orders.
  s.orders = {0, kS3mOrderMarker, 1, kS3mOrderEnd, 0};
  s.at(0, 0, 0) = e('B', 1);     // to the marker: the order after it
  s.at(1, 0, 0) = e('B', 4);     // past the end mark: the start
  s.at(1, 1, 0) = e('C', 0x70);  // a row past the pattern's end: row 0
  const Read r = readSpec(s);
  ASSERT_EQ("", r.error);
  ASSERT_EQ(2u, r.song.orders.size());
  // B01 points at the marker, so it moves on to file position 2, which is song order 1.
  EXPECT_EQ(SongCell(cell(0, 0, 0, kEffectPositionJump, 1)), r.song.patterns[r.song.orders[0]].cells[0]);
  EXPECT_EQ(SongCell(cell(0, 0, 0, kEffectPositionJump, 0)), r.song.patterns[r.song.orders[1]].cells[0]);
  // Cell 4 is row 1 of channel 0, as the default settings give four channels to a row.
  EXPECT_EQ(SongCell(cell(0, 0, 0, kEffectPatternBreak, 0)), r.song.patterns[r.song.orders[1]].cells[4]);
}

// Each case puts its rows into channel 0 of a fresh song and compares whole cells: note,
// instrument, volume column, effect, parameter. In the volume column 0x10 + v sets volume v, 0x80
// + y is a fine slide down and 0x90 + y a fine slide up.
TEST(S3mEffects, CommandsWithTheSharedMemoryAndTheTrackersRules) {
  const uint8_t C4 = s3mNote(4, 0);
  // One row in gives one cell out. A case without a warning text does not check that the reader
  // stayed silent.
  struct Case {
    const char* name;
    std::vector<S3mCell> rows;       // channel 0, from row 0
    std::vector<SongCell> expected;  // the song's cells of those rows
    const char* warning = nullptr;
  };
  // Some of the numbers: H46 becomes 0x86, speed 4 doubled; the later H20 is 0x46, its speed
  // doubled and depth 6 remembered. U88 wants speed 16, held at 15, and depth 8 / 4 = 2: 0xF2. Q84
  // at speed 6 restarts on ticks 0 and 4, then on tick 8, which is tick 2 of the next row, hence a
  // note delay of 2. Speed 40 is held at 31 because the song's command takes larger parameters as
  // a tempo; T10, too low for one, leaves the cell empty. Note 0x4B is 4 * 12 + 11 + 1 = 60; 0x4C
  // has no such semitone.
  const Case cases[] = {
      {"D00 repeats D",
       {e('D', 0x04), e('D', 0)},
       {cell(0, 0, 0, kEffectVolumeSlide, 0x04), cell(0, 0, 0, kEffectVolumeSlide, 0x04)}},
      {"D00 takes J's parameter; both nibbles slide down",
       {e('J', 0x37), e('D', 0)},
       {cell(0, 0, 0, kEffectArpeggio, 0x37), cell(0, 0, 0, kEffectVolumeSlide, 0x07)}},
      {"E and F share the memory",
       {e('E', 0x05), e('F', 0)},
       {cell(0, 0, 0, kEffectPortamentoDown, 0x05), cell(0, 0, 0, kEffectPortamentoUp, 0x05)}},
      {"fine and extra-fine volume and pitch slides",
       {e('D', 0xF2), e('D', 0x2F), e('D', 0xFF), e('E', 0xF4), e('F', 0xE8), e('E', 0xE3)},
       {cell(0, 0, 0, kEffectFineVolumeDown, 2), cell(0, 0, 0, kEffectFineVolumeUp, 2),
        cell(0, 0, 0, kEffectFineVolumeUp, 15), cell(0, 0, 0, kEffectFinePortamentoDown, 4),
        cell(0, 0, 0, kEffectExtraFinePortamento, 0x18), cell(0, 0, 0, kEffectExtraFinePortamento, 0x23)}},
      {"vibrato speed doubled, K keeps it; fine K slides in the volume column",
       {e('H', 0x46), e('K', 0x02), e('K', 0xF3), e('H', 0x20)},
       {cell(0, 0, 0, kEffectVibrato, 0x86), cell(0, 0, 0, kEffectVibratoVolumeSlide, 0x02),
        cell(0, 0, 0x83, kEffectVibrato, 0), cell(0, 0, 0, kEffectVibrato, 0x46)}},
      {"fine vibrato: a quarter of the depth",
       {e('U', 0x88)},
       {cell(0, 0, 0, kEffectVibrato, 0xF2)},
       "vibrato speeds above 7"},
      {"tone portamento keeps its own memory",
       {e('G', 0x10), e('D', 0x03), e('G', 0), e('L', 0)},
       {cell(0, 0, 0, kEffectTonePortamento, 0x10), cell(0, 0, 0, kEffectVolumeSlide, 0x03),
        cell(0, 0, 0, kEffectTonePortamento, 0x10), cell(0, 0, 0, kEffectTonePortamentoVolumeSlide, 0x03)}},
      // Q restarts every y ticks counted on across rows: as the retrigger where the row
      // starts on the count, as a multi-retrigger whose restarts fall on the tracker's
      // ticks, or, nearest, without the volume change (the row of Q00 at speed 6: restarts
      // on ticks 0 and 3). Q41 at speed 3: a restart on every tick but the note's.
      {"retrigger without and with volume change, counted on across rows",
       {e('Q', 0x03, C4, 1), e('Q', 0x23), e('Q', 0), e('Q', 0x23, C4), e('A', 3), e('Q', 0x41, C4),
        e('Q', 0x41), e('Q', 0x41)},
       {cell(49, 1, 0, kEffectRetrigger, 3), cell(0, 0, 0, kEffectMultiRetrigger, 0x23),
        cell(0, 0, 0, kEffectRetrigger, 3), cell(49, 0, 0, kEffectMultiRetrigger, 0x23),
        cell(0, 0, 0, kEffectSpeedTempo, 3), cell(49, 0, 0, kEffectMultiRetrigger, 0x40),
        cell(0, 0, 0, kEffectMultiRetrigger, 0x40), cell(0, 0, 0, kEffectMultiRetrigger, 0x40)},
       "cannot restart on the tracker's ticks"},
      {"retrigger on one tick of a row: the last note delayed to it",
       {e('Q', 0x84, C4, 1), e('Q', 0x84)},
       {cell(49, 1, 0, kEffectRetrigger, 4), cell(0, 0, 0, kEffectNoteDelay, 2)}},
      {"tremor: the on-time counts the row's first tick",
       {e('I', 0x21), e('I', 0x21), e('I', 0x03)},
       {cell(0, 0, 0, kEffectTremor, 0x11), cell(0, 0, 0, kEffectTremor, 0),
        cell(0, 0, 0, kEffectTremor, 0x03)}},
      {"S00 repeats the last S",
       {e('S', 0xD2, C4, 1), e('S', 0, C4)},
       {cell(49, 1, 0x10 + 64, kEffectNoteDelay, 2), cell(49, 0, 0, kEffectNoteDelay, 2)}},
      {"every command writes the memory: SC2, O01, S00 is S01",
       {e('S', 0xC2), e('O', 0x01), e('S', 0)},
       {cell(0, 0, 0, kEffectNoteCut, 2), cell(0, 0, 0, kEffectSampleOffset, 1), cell(0, 0, 0)}},
      {"slides by 15 act on the first tick too",
       {e('D', 0x0F), e('D', 0xF0), e('K', 0x0F, kS3mNoNote, 0, 20)},
       {cell(0, 0, 0x8F, kEffectVolumeSlide, 0x0F), cell(0, 0, 0x9F, kEffectVolumeSlide, 0xF0),
        cell(0, 0, 0x10 + 20, kEffectVibratoVolumeSlide, 0x0F)},
       "the slide's first tick is dropped"},
      {"note cuts",
       {e(0, 0, kS3mNoteCut), e('S', 0xC0), e('S', 0xC2)},
       {cell(0, 0, 0x10), cell(0, 0, 0), cell(0, 0, 0, kEffectNoteCut, 2)}},
      {"an instrument alone or under tone portamento sets its volume",
       {e(0, 0, kS3mNoNote, 2), e(0, 0, kS3mNoNote, 2, 33), e('G', 0x10, C4, 2), e(0, 0, C4, 2)},
       {cell(0, 2, 0x10 + 20), cell(0, 2, 0x10 + 33), cell(49, 2, 0x10 + 20, kEffectTonePortamento, 0x10),
        cell(49, 2, 0)}},
      {"speed, tempo, global volume",
       {e('A', 4), e('A', 40), e('T', 0x96), e('T', 0x10), e('V', 0x30), e('V', 0x50)},
       {cell(0, 0, 0, kEffectSpeedTempo, 4), cell(0, 0, 0, kEffectSpeedTempo, 31),
        cell(0, 0, 0, kEffectSpeedTempo, 0x96), cell(0, 0, 0), cell(0, 0, 0, kEffectGlobalVolume, 0x30),
        cell(0, 0, 0, kEffectGlobalVolume, 64)},
       "speeds above 31"},
      {"panning, offset memory, arpeggio memory",
       {e('X', 0x40), e('X', 0xA4), e('S', 0x8C), e('O', 0x08), e('O', 0), e('J', 0x47), e('J', 0)},
       {cell(0, 0, 0, kEffectSetPanning, 0x80), cell(0, 0, 0, kEffectSetPanning, 128),
        cell(0, 0, 0, kEffectCoarsePanning, 12), cell(0, 0, 0, kEffectSampleOffset, 8),
        cell(0, 0, 0, kEffectSampleOffset, 8), cell(0, 0, 0, kEffectArpeggio, 0x47),
        cell(0, 0, 0, kEffectArpeggio, 0x47)},
       "surround"},
      {"volumes above 64, notes past B",
       {e(0, 0, 0x4B, 1, 70), e(0, 0, 0x4C, 1)},
       {cell(60, 1, 0x10 + 64), cell(0, 1, 0x10 + 64)}},
      {"arpeggio held over rows at speed 5",
       {e('A', 5), e('J', 0x47), e('J', 0x47)},
       {cell(0, 0, 0, kEffectSpeedTempo, 5), cell(0, 0, 0, kEffectArpeggio, 0x47),
        cell(0, 0, 0, kEffectArpeggio, 0x47)},
       "keeps its phase across rows"},
      {"Impulse Tracker's commands",
       {e('Y', 0x28), e('M', 0x10)},
       {cell(0, 0, 0), cell(0, 0, 0)},
       "effect Y (not a Scream Tracker command)"},
  };
  for (const Case& c : cases) {
    S3mSpec s = oneSampleSpec();
    for (size_t row = 0; row < c.rows.size(); ++row) s.at(0, static_cast<uint32_t>(row), 0) = c.rows[row];
    const Read r = readSpec(s);
    ASSERT_EQ("", r.error) << c.name;
    const SongPattern& pat = r.song.patterns[r.song.orders[0]];
    for (size_t row = 0; row < c.expected.size(); ++row) {
      // Cells lie row by row, so a step of the channel count stays in channel 0.
      const SongCell& got = pat.cells[row * r.song.channels];
      const SongCell& want = c.expected[row];
      // The casts print byte fields as numbers, not characters. std::hex stays in force, so the
      // effect and parameter come out in hex too.
      EXPECT_TRUE(got == want) << c.name << ", row " << row << ": note " << int{got.note} << " instrument "
                               << int{got.instrument} << " volume 0x" << std::hex << int{got.volume}
                               << " effect 0x" << int{got.effect} << " parameter 0x" << int{got.parameter};
    }
    if (c.warning) {
      EXPECT_TRUE(warned(r, c.warning)) << c.name;
    }
  }
}

TEST(S3mEffects, FastVolumeSlidesAlsoActOnTheFirstTick) {
  S3mSpec s = oneSampleSpec();
  // Bit 0x40 of the header flags makes volume slides act on the first tick as well. The song's
  // slide does not, so the reader adds that step as a fine slide in the volume column: D04 gets
  // 0x84 beside it.
  s.flags = 0x40;
  s.at(0, 0, 0) = e('D', 0x04);
  // Here the column already sets volume 10, which is kept; the extra step is lost and the reader
  // says so.
  s.at(0, 1, 0) = e('D', 0x30, kS3mNoNote, 0, 10);  // the volume column is taken
  const Read r = readSpec(s);
  ASSERT_EQ("", r.error);
  const SongPattern& pat = r.song.patterns[r.song.orders[0]];
  EXPECT_TRUE(pat.cells[0] == cell(0, 0, 0x84, kEffectVolumeSlide, 0x04));
  EXPECT_TRUE(pat.cells[4] == cell(0, 0, 0x10 + 10, kEffectVolumeSlide, 0x30));
  EXPECT_TRUE(warned(r, "the slide's first tick is dropped"));
}

TEST(S3mEffects, APatternGetsAVersionPerMemoryItIsReachedWith) {
  S3mSpec s = oneSampleSpec();
  // Pattern 0 holds just D00, whose meaning depends on what played before: 4 after pattern 1, 8
  // after pattern 2. One S3M pattern therefore needs two song patterns.
  s.orders = {1, 0, 2, 0, 1, 0};
  s.at(0, 0, 0) = e('D', 0);
  s.at(1, 0, 0) = e('D', 0x04);
  s.at(2, 0, 0) = e('D', 0x08);
  s.globalVolume = 40;  // set on the first row the song plays
  const Read r = readSpec(s);
  ASSERT_EQ("", r.error);
  ASSERT_EQ(6u, r.song.orders.size());
  EXPECT_EQ(r.song.orders[1], r.song.orders[5]);  // the same memory: the same version
  EXPECT_NE(r.song.orders[1], r.song.orders[3]);
  EXPECT_TRUE(r.song.patterns[r.song.orders[1]].cells[0] == cell(0, 0, 0, kEffectVolumeSlide, 0x04));
  EXPECT_TRUE(r.song.patterns[r.song.orders[3]].cells[0] == cell(0, 0, 0, kEffectVolumeSlide, 0x08));
  const SongPattern& first = r.song.patterns[r.song.orders[0]];
  // Channel 0 already holds D04 on this row, so the starting global volume goes into channel 1.
  EXPECT_TRUE(first.cells[1] == cell(0, 0, 0, kEffectGlobalVolume, 40));  // the first free effect column
  // Both orders play S3M pattern 1, but the opening one carries the added volume command. Sharing
  // it would set the global volume again at order 4.
  EXPECT_NE(r.song.orders[0], r.song.orders[4]);
}

TEST(S3mEffects, MasterVolumeScalesTheGlobalVolume) {
  // master, global and v go in. first is the volume expected on row 0, with 0 for no command at
  // all, and later is what the V command on row 1 must become.
  struct Case {
    uint8_t master, global, v;
    uint8_t first, later;
    bool warns;
  };
  // The low seven bits of the master, held to 16..64, scale a volume by master / 64: 40 * 32 / 64
  // = 20 and 0x20 * 32 / 64 = 16. 0x85 has 5 there and counts as 16; 0xFF has 127 and counts as
  // 64.
  const Case cases[] = {
      {0xB0, 64, 0x40, 48, 48, false},  // stereo, master 48: three quarters
      {0x20, 40, 0x20, 20, 16, false},  // mono, master 32: half
      {0x85, 64, 0x40, 16, 16, false},  // masters below 16 play at 16
      {0xFF, 64, 0x30, 0, 48, true},    // above 64: as 64, and said
  };
  for (const Case& c : cases) {
    S3mSpec s = oneSampleSpec();
    s.master = c.master;
    s.globalVolume = c.global;
    // On row 1, since row 0 is where the reader puts the starting volume.
    s.at(0, 1, 0) = e('V', c.v);
    const Read r = readSpec(s);
    ASSERT_EQ("", r.error);
    const SongPattern& pat = r.song.patterns[r.song.orders[0]];
    // A scaled starting volume of 64 is full volume, so the reader adds no command and the cell
    // stays empty.
    EXPECT_TRUE(pat.cells[0] == (c.first ? cell(0, 0, 0, kEffectGlobalVolume, c.first) : cell(0, 0, 0)))
        << int{c.master};
    EXPECT_TRUE(pat.cells[4] == cell(0, 0, 0, kEffectGlobalVolume, c.later)) << int{c.master};
    EXPECT_EQ(c.warns, warned(r, "master volumes above 64")) << int{c.master};
  }
}
