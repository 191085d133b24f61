// demo-xm and demo-play as programs: what they write, and how they refuse bad input
// (exit code 2, one line, no output file).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/song/test_song.h"
#include "tools/files/file_io.h"
#include "song/song_render.h"
#include "song/xm.h"

namespace {

// Runs demo-play and demo-xm through the shell on files written to the scratch directory, then
// checks the exit code, the text on the error stream and the output file. What a good run writes
// is compared with the same song rendered or written in-process. Bad input is mostly made by
// patching a good file, with put16 and put32 overwriting its little-endian fields. Tests that loop
// over cases reuse one output name, so a file left by one case is seen by the next.
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xFFFF);
  put16(b, at + 2, v >> 16);
}

}  // namespace

// The same bytes go two ways: through the program to a WAV, and through readXmClean, imageOf and
// renderSong here. The two must agree sample for sample.
TEST(DemoPlay, XmFileRendersWhatTheSongRendersInProcess) {
  const std::vector<uint8_t> file = xmOf(effectsSong(true));
  Song song;  // what the file holds, with FastTracker 2's rules
  ASSERT_EQ("", readXmClean(file, song));
  const std::string xm = writeScratch("play.xm", file);
  const std::string wav = scratchDir() + "/play.wav";
  ASSERT_EQ(0, run(binary("demo-play") + " '" + xm + "' --wav '" + wav + "' --order 1 >/dev/null"));
  Wav w;
  ASSERT_EQ("", readWav(wav, w));
  EXPECT_EQ(44100u, w.rate);
  EXPECT_EQ(2u, w.channels);
  const ModuleImage image = imageOf(song);
  // Order 1 matches the program's --order 1. The last argument caps the measuring at 600 seconds,
  // and looped must hold so that the length is the song's own and not the cap.
  const SongLength length = measureSong(image, 1, 600 * kRenderRate);
  ASSERT_TRUE(length.looped);
  const std::vector<int16_t> expected = renderSong(image, 1, length.frames);
  ASSERT_EQ(expected.size(), w.samples.size());
  size_t differing = 0;
  // A 16-bit value over 32768 is exact in a float (-16384 gives -0.5), so the comparison needs no
  // tolerance. The size check above keeps the index inside both.
  for (size_t i = 0; i < expected.size(); ++i) differing += w.samples[i] != expected[i] / 32768.0f;
  EXPECT_EQ(0u, differing);

  // --seconds gives exactly that many frames.
  ASSERT_EQ(0, run(binary("demo-play") + " '" + xm + "' --wav '" + wav + "' --seconds 1.5 >/dev/null"));
  Wav shortWav;
  ASSERT_EQ("", readWav(wav, shortWav));
  // 1.5 seconds at 44100 Hz are 66150 frames of two samples each.
  EXPECT_EQ(2u * 66150, shortWav.samples.size());
}

TEST(DemoPlay, SongLengthEndsWhereTheSongLoops) {
  // Three orders of 64 rows at speed 6, tempo 125: 192 rows of 6 ticks of 882 frames.
  Song s = notesSong(4);
  s.orders = {0, 0, 0};
  // Tempo 125 means 125 x 2 / 5 = 50 ticks a second, and 44100 / 50 = 882 frames a tick.
  EXPECT_EQ(uint64_t{192} * 6 * 882, measureSong(imageOf(s), 0, 600 * kRenderRate).frames);
  // A pattern loop (E60 ... E62) plays rows again without ending the song.
  Song looped = notesSong(4);
  // The song has two channels, so 2 * row + 1 is channel 1 of that row.
  looped.patterns[0].cells[2 * 8 + 1] = cell(0, 0, 0, kEffectPatternLoop, 0);
  looped.patterns[0].cells[2 * 15 + 1] = cell(0, 0, 0, kEffectPatternLoop, 2);
  // Parameter 2 plays rows 8 to 15 twice more: 64 + 2 x 8 = 80 rows.
  EXPECT_EQ(uint64_t{64 + 2 * 8} * 6 * 882, measureSong(imageOf(looped), 0, 600 * kRenderRate).frames);
  // A jump back to row 0 of the same order ends it.
  Song jump = notesSong(4);
  jump.patterns[0].cells[2 * 9 + 1] = cell(0, 0, 0, kEffectPositionJump, 0);
  // Rows 0 to 9 play once, the row with the jump included, which makes 10.
  EXPECT_EQ(uint64_t{10} * 6 * 882, measureSong(imageOf(jump), 0, 600 * kRenderRate).frames);
}

TEST(DemoXm, WritesTheXmOfAnMxmFileAndRefusesBadInput) {
  Song song = effectsSong(false);
  song.name.clear();  // MXM has no song name
  std::vector<uint8_t> image = imageOf(song).bytes;
  const std::string mxm = writeScratch("song.mxm", image);
  const std::string out = scratchDir() + "/song.xm";
  std::string err;
  ASSERT_EQ(0, runTool(binary("demo-xm") + " '" + mxm + "' '" + out + "'", err)) << err;
  std::vector<uint8_t> written;
  ASSERT_EQ("", readWholeFile(out.c_str(), 1 << 24, written));
  EXPECT_EQ(xmOf(song), written);

  // Only the copy in memory changes. The good song.mxm is already on disk and serves again below,
  // where the output path is what fails.
  image[0x0C] = 40;  // 40 channels
  const std::string bad = writeScratch("refused.mxm", image);
  const std::string badOut = scratchDir() + "/refused.xm";
  EXPECT_EQ(2, runTool(binary("demo-xm") + " '" + bad + "' '" + badOut + "'", err));
  EXPECT_NE(std::string::npos, err.find("40 channels")) << err;
  EXPECT_FALSE(fileExists(badOut));
  EXPECT_EQ(2, runTool(binary("demo-xm") + " '" + mxm + "' '" + scratchDir() + "/no/such/dir/x.xm'", err));
  // Three arguments are more than the program takes.
  EXPECT_EQ(2, runTool(binary("demo-xm") + " a b c", err));
}

// Malformed files: one line, exit code 2, no output. Files cut short keep what they hold
// whole and play the rest as silence, with one warning; refused only when no sample data
// is left. Short patterns and a sample header size the file does not bear out still play.
TEST(DemoPlay, MalformedAndTruncatedXmFiles) {
  const std::vector<uint8_t> good = xmOf(effectsSong(true));
  // The order table ends 276 bytes after offset 60, where the header size field stands.
  const size_t pattern0 = 60 + 276;
  // Offsets of the first two instruments and the first sample header, found by walking.
  size_t at = pattern0;
  // Steps over the three patterns of the song: a 9-byte header each, then the packed size from its
  // bytes 7 and 8.
  for (int p = 0; p < 3; ++p) at += 9 + (good[at + 7] | good[at + 8] << 8);
  // The instrument header is 263 bytes long and its first sample header follows at once.
  const size_t instrument = at, sample = at + 263;
  // Holds only while the first instrument has a single sample shorter than 65536 bytes, as just
  // the low 16 bits of the length are added to the 40-byte sample header.
  const size_t instrument2 = sample + 40 + (good[sample] | good[sample + 1] << 8);
  // kRefused is exit code 2, one line and no WAV; kWarned is exit code 0, one warning line and a
  // WAV; kPlays is exit code 0, a silent error stream and a WAV.
  enum Outcome { kRefused, kWarned, kPlays };
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    Outcome outcome;
    const char* says;
  };
  const Case cases[] = {
      {"empty file", [](auto& b) { b.clear(); }, kRefused, "not a module"},
      {"cut in the header", [](auto& b) { b.resize(70); }, kRefused, "not an XM"},
      {"cut in the order table", [](auto& b) { b.resize(200); }, kRefused, "header size"},
      {"cut in a pattern", [&](auto& b) { b.resize(pattern0 + 20); }, kRefused,
       "pattern 0, before any sample data"},
      {"cut in the first instrument", [&](auto& b) { b.resize(instrument + 100); }, kRefused,
       "nothing to play"},
      {"cut in the second instrument", [&](auto& b) { b.resize(instrument2 + 100); }, kWarned,
       "ends inside the header of instrument 2"},
      {"cut in sample data", [](auto& b) { b.resize(b.size() - 1); }, kWarned,
       "the data of instrument 4 sample 0"},
      {"version 1.01", [](auto& b) { b[58] = 1; }, kRefused, "version 1.01"},
      {"version 1.05", [](auto& b) { b[58] = 5; }, kRefused, "version 1.05"},
      {"33 channels", [](auto& b) { put16(b, 68, 33); }, kRefused, "33 channels"},
      {"129 instruments", [](auto& b) { put16(b, 72, 129); }, kRefused, "129 instruments"},
      {"speed 0", [](auto& b) { put16(b, 76, 0); }, kRefused, "speed"},
      {"no orders", [](auto& b) { put16(b, 64, 0); }, kRefused, "song length"},
      {"header size past the end", [](auto& b) { put32(b, 60, 0x7FFFFFF0); }, kRefused, "header size"},
      {"pattern of 1,025 rows", [&](auto& b) { put16(b, pattern0 + 5, 1025); }, kRefused, "rows"},
      {"packed size past the end", [&](auto& b) { put16(b, pattern0 + 7, 0xFFFF); }, kRefused, "pattern 0"},
      {"packed data ends inside a cell",
       [&](auto& b) {
         // 0x83 announces a note and an instrument byte after it, but a packed size of 2 leaves
         // room for the note alone.
         b[pattern0 + 9] = 0x83;
         put16(b, pattern0 + 7, 2);
       },
       kRefused, "inside a cell"},
      {"instrument header too small", [&](auto& b) { put32(b, instrument, 20); }, kRefused, "header size"},
      {"sample longer than the player holds", [&](auto& b) { put32(b, sample, 0x10000000); }, kRefused,
       "16 MiB"},
      {"pattern stored short of its cells",
       [&](auto& b) {
         // Drops all packed bytes but one and makes that one 0x80, a cell with nothing in it. The
         // size field is set to 1 to match, so the patterns and instruments behind still line up
         // and only the cells are missing.
         const size_t packed = b[pattern0 + 7] | b[pattern0 + 8] << 8;
         b.erase(b.begin() + pattern0 + 10, b.begin() + pattern0 + 9 + packed);
         b[pattern0 + 9] = 0x80;
         put16(b, pattern0 + 7, 1);
       },
       kPlays, ""},
      {"sample header size 5", [&](auto& b) { put32(b, instrument + 29, 5); }, kPlays, ""},
      {"pattern of 0 rows (64, as trackers read it)", [&](auto& b) { put16(b, pattern0 + 5, 0); }, kPlays,
       ""},
      {"pattern of 300 rows", [&](auto& b) { put16(b, pattern0 + 5, 300); }, kPlays, ""},
  };
  for (const Case& c : cases) {
    // Each case spoils a fresh copy, so the offsets found in the good file hold for it.
    std::vector<uint8_t> bad = good;
    c.spoil(bad);
    const std::string in = writeScratch("bad.xm", bad);
    const std::string wav = scratchDir() + "/bad.wav";
    // All cases write to the same name, so the WAV of an earlier case would pass for the output of
    // a refused one.
    std::remove(wav.c_str());
    std::string err;
    EXPECT_EQ(c.outcome == kRefused ? 2 : 0,
              runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "'", err))
        << c.what << ": " << err;
    EXPECT_NE(std::string::npos, err.find(c.says)) << c.what << ": " << err;
    // Counting line ends shows that the message is one line, and that a file which plays brings
    // none.
    EXPECT_EQ(c.outcome == kPlays ? 0 : 1, std::count(err.begin(), err.end(), '\n')) << c.what << ": " << err;
    if (c.outcome == kWarned) {
      EXPECT_NE(std::string::npos, err.find("warning: ")) << c.what << ": " << err;
    }
    EXPECT_EQ(c.outcome != kRefused, fileExists(wav)) << c.what;
  }
}

TEST(DemoPlay, RefusesBadArguments) {
  const std::string xm = writeScratch("args.xm", xmOf(notesSong(4)));
  const std::string wav = scratchDir() + "/args.wav";
  // Each is added behind a command that is valid without it. The song has a single order, so order
  // 1 is past its end; the bare --wav lacks its file name, and second.xm is one input too many.
  const char* cases[] = {"--order 1",      "--order x", "--seconds 0", "--seconds -3",
                         "--seconds 4000", "--wav",     "--loud",      "second.xm"};
  for (const char* args : cases) {
    std::string err;
    EXPECT_EQ(2, runTool(binary("demo-play") + " '" + xm + "' --wav '" + wav + "' " + args, err)) << args;
    // Nothing removes the file between cases, so a WAV written by one would fail those after it
    // too.
    EXPECT_FALSE(fileExists(wav)) << args;
  }
}

TEST(DemoPlay, RefusesAModuleImageOver16MiB) {
  Song song = notesSong(8);
  SongSample& s = song.instruments[0].samples[0];
  // 17 x 1,048,576 values pass 16 MiB even at one byte a value.
  s.values.assign(size_t{17} << 20, 1);
  s.end = static_cast<uint32_t>(s.values.size());
  const std::string xm = writeScratch("huge.xm", xmOf(song));
  const std::string wav = scratchDir() + "/huge.wav";
  std::string err;
  EXPECT_EQ(2, runTool(binary("demo-play") + " '" + xm + "' --wav '" + wav + "'", err));
  EXPECT_NE(std::string::npos, err.find("16 MiB")) << err;
  EXPECT_FALSE(fileExists(wav));
}

// Live play through the sound device (SDL's silent dummy driver here): the progress line
// runs to the end of the asked time and the program ends normally.
TEST(DemoPlay, PlaysLiveWithAProgressLine) {
  const std::string xm = writeScratch("live.xm", xmOf(notesSong(4)));
  const std::string out = scratchDir() + "/live.txt";
  // Both streams go to the file, so the progress line is found whichever one it is written to.
  ASSERT_EQ(0, run("SDL_AUDIODRIVER=dummy " + binary("demo-play") + " '" + xm + "' --seconds 0.5 >'" + out +
                   "' 2>&1"));
  std::vector<uint8_t> text;
  ASSERT_EQ("", readWholeFile(out.c_str(), 1 << 20, text));
  const std::string s(text.begin(), text.end());
  // Order 0 of 1, row 0: the line as it stands at the start of the song.
  EXPECT_NE(std::string::npos, s.find("order   0/1   row   0")) << s;
  EXPECT_NE(std::string::npos, s.find("0:00.5 /  0:00.5")) << s;
}

// The show's stored module file is given its synthesised samples, like the default module.
TEST(DemoXm, StoredShowModuleFileExportsLikeTheDefault) {
  ModuleImage show;
  const std::string e = loadShowModule(show);
  if (!e.empty()) GTEST_SKIP() << e;
  const std::string a = scratchDir() + "/default.xm", b = scratchDir() + "/stored.xm";
  std::string err;
  // With one argument demo-xm writes the default module there; with two, as below, it converts the
  // first into the second.
  ASSERT_EQ(0, runTool(binary("demo-xm") + " '" + a + "'", err)) << err;
  ASSERT_EQ(0, runTool(binary("demo-xm") + " '" + DEMO_SOURCE_DIR + "/data/music.mxm' '" + b + "'", err))
      << err;
  std::vector<uint8_t> x, y;
  ASSERT_EQ("", readWholeFile(a.c_str(), 1 << 24, x));
  ASSERT_EQ("", readWholeFile(b.c_str(), 1 << 24, y));
  // Compared as a plain truth value, so a difference does not print both files.
  EXPECT_TRUE(x == y);
  Song song;
  EXPECT_EQ("", readXmClean(x, song));
}

// Tracker formats the tools recognise but do not play: one line naming the format, exit 2.
TEST(DemoPlay, NamesTheFormatsItDoesNotPlay) {
  // A file of zeros with the format's mark at the given offset. The mark's length comes from
  // strlen, so it cannot contain a zero byte.
  auto file = [](size_t size, size_t at, const char* magic) {
    std::vector<uint8_t> b(size, 0);
    std::memcpy(b.data() + at, magic, std::strlen(magic));
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    const char* says;
  };
  const Case cases[] = {
      {"IT", file(4096, 0, "IMPM"), "Impulse Tracker (IT) modules are not supported"},
      {"MTM", file(4096, 0, "MTM\x10"), "MultiTracker (MTM) modules are not supported"},
      {"669", file(4096, 0, "if"), "Composer 669 (669) modules are not supported"},
      {"PTM", file(4096, 44, "PTMF"), "PolyTracker (PTM) modules are not supported"},
      {"MED", file(4096, 0, "MMD1"), "OctaMED (MED) modules are not supported"},
      {"text", file(4096, 0, "hello, this is text"), "not a module this program reads"},
  };
  for (const Case& c : cases) {
    // Every case is stored under the same .mod name, so the format named in the message has to
    // come from the bytes.
    const std::string in = writeScratch("other.mod", c.bytes);
    const std::string wav = scratchDir() + "/other.wav";
    std::string err;
    EXPECT_EQ(2, runTool(binary("demo-play") + " '" + in + "' --wav '" + wav + "'", err)) << c.what;
    EXPECT_NE(std::string::npos, err.find(c.says)) << c.what << ": " << err;
    EXPECT_EQ(1, std::count(err.begin(), err.end(), '\n')) << c.what << ": " << err;
    EXPECT_FALSE(fileExists(wav)) << c.what;
  }
}
