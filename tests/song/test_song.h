// Songs and audio measures for the module tool tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/module_load.h"
#include "song/song.h"

// Samples: a looping sawtooth and sine (8- and 16-bit) and a decaying one-shot noise burst.
SongSample loopedSaw(uint32_t length);
SongSample loopedSine16(uint32_t length, bool pingPong);
SongSample noiseBurst(uint32_t length);

// A song over four channels: three patterns of notes under instruments with volume and
// panning envelopes, fade-out and auto-vibrato, and the effect and volume commands.
Song effectsSong(bool linear);

// A song with one note of instrument 1 per `gap` rows on channel 0, for onset checks.
Song notesSong(uint32_t gap);

// The song as a playable image (writeMxm) with its rules, for in-process renders.
ModuleImage imageOf(const Song& song);

// The song as an XM file (writeXm; any lossy detail is ignored).
std::vector<uint8_t> xmOf(const Song& song);

// readXm for files that must read cleanly: empty, or the error or the first warning.
std::string readXmClean(const std::vector<uint8_t>& file, Song& song);

// ModPlug's 4-bit ADPCM packing of 8-bit values: the 16-step table, then two step indices a
// byte, low nibble first, each step the one that comes nearest the value wanted; `decoded`
// gets what the packed bytes decode to.
std::vector<uint8_t> packAdpcm(const std::vector<int8_t>& values, std::vector<int8_t>& decoded);

// Cell helper: note, instrument, volume byte, effect, parameter.
SongCell cell(uint8_t note, uint8_t instrument, uint8_t volume = 0, uint8_t effect = 0,
              uint8_t parameter = 0);

// Stereo 16-bit WAV files: reading (16-bit PCM or 32-bit float, any rate kept as is).
struct Wav {
  uint32_t rate = 0, channels = 0;
  std::vector<float> samples;  // interleaved, -1..1
};
std::string readWav(const std::string& path, Wav& out);
Wav wavOf(const std::vector<int16_t>& stereo, uint32_t rate);

// Mean power of the mono mix (or of its first difference, which brings out attacks) in
// windows of `window` seconds over the first `seconds`.
std::vector<double> windowPower(const Wav& w, double seconds, double window, bool difference);
// Pearson correlation of two series over their common length (0 when either is flat).
double correlation(const std::vector<double>& x, const std::vector<double>& y);

// Onsets (seconds) of a mono mix: rises of `riseDb` or more in the 10 ms energy of its first
// difference (attacks stand out from held tones) above the two windows before, within 40 dB
// of the loudest window, at least 30 ms apart.
std::vector<double> onsets(const Wav& w, double seconds, double riseDb);
// Fraction of `ours` onsets with one of `theirs` within `tolerance` seconds.
double onsetAgreement(const std::vector<double>& ours, const std::vector<double>& theirs, double tolerance);
// Pearson correlation of the loudness (level in dB of the mono mix) in 50 ms windows over
// the first `seconds`.
double envelopeCorrelation(const Wav& a, const Wav& b, double seconds);

// Runs a shell command; returns its exit code (-1 when it could not run).
int run(const std::string& command);
std::string binary(const char* name);
std::string scratchDir();
bool fileExists(const std::string& path);
// Writes the bytes to scratchDir()/name; returns the path.
std::string writeScratch(const std::string& name, const std::vector<uint8_t>& bytes);
// Runs a tool (a shell command line) with its standard output dropped and its standard
// error captured into `stderrText`; returns the exit code.
int runTool(const std::string& args, std::string& stderrText);
