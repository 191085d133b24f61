// Module files played by demo-play --wav and by openmpt123 (run as a black box), and the
// three figures the module tests hold them to: loudness envelope, mean spectrum, onsets.
// Also where the packaged songs of Debian's game packages are, for tests of real music.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/play_rules.h"
#include "tests/song/test_song.h"

// What a real song must reach against the reference player.
constexpr double kEnvelopeThreshold = 0.95;  // loudness envelope correlation (linear scale)
constexpr double kSpectrumThreshold = 0.99;  // mean spectrum correlation
constexpr double kOnsetThreshold = 0.9;      // share of clear onsets matched within one tick

struct ReferenceComparison {
  std::string skip;     // non-empty: not compared, and why (no openmpt123, no such file)
  std::string error;    // non-empty: a render failed (demo-play's message, for instance)
  double seconds = 0;   // length compared: the requested span, or the song when shorter
  double tick = 0;      // onset tolerance: one tick at the tempo the song sets on its first row
  double envelope = 0;  // Pearson correlation of RMS levels in 50 ms windows
  double spectrum = 0;  // Pearson correlation of the mean magnitude spectra
  double onsets = 0;    // min over both directions of the share of clear onsets matched
  size_t ourOnsets = 0, theirOnsets = 0;
  double envelopeDb = 0;  // the loudness correlation on a dB scale, for the reader
  bool meets() const {
    return skip.empty() && error.empty() && envelope >= kEnvelopeThreshold &&
           spectrum >= kSpectrumThreshold && onsets >= kOnsetThreshold;
  }
  std::string summary() const;  // one line with every figure
};

// Renders the module file (any format demo-play reads) with demo-play --wav and with
// openmpt123 over `seconds`, or over the whole song when it is shorter, and compares the
// two renders. The file is copied into the scratch folder first, so read-only places work.
// The reference renders with whole-frame ticks at the tempo the song has after its first row
// (a MOD starts at 125 and sets its own tempo there).
// With `withoutRules`, ours is rendered in process with those of the reader's rules switched
// off, for tests that show a rule decides.
ReferenceComparison CompareWithReference(const std::string& path, double seconds = 30,
                                         PlayRules withoutRules = kRulesNone);

// The figures for two renders already in memory, over their first `seconds`, onsets to
// within `tick` seconds.
ReferenceComparison compareRenders(const Wav& ours, const Wav& theirs, double seconds, double tick);

// Linear-scale loudness correlation (RMS per 50 ms window of the mono mix).
double linearEnvelopeCorrelation(const Wav& a, const Wav& b, double seconds);
// Correlation of the mean magnitude spectra (4096-point Hann windows, mono mix, 40 Hz to
// 16 kHz, linear scale).
double spectrumCorrelation(const Wav& a, const Wav& b, double seconds);

// openmpt123 on the path; empty when it is there, else the reason a comparison is skipped.
std::string referencePlayerMissing();
// Renders `path` with openmpt123 into `out` (16-bit, linear interpolation, no volume
// ramping, no dither) over at most `seconds`; it writes PATH.wav beside the file.
//
// openmpt123 makes every tick a whole number of output frames, where our player keeps the
// fraction (a tick is 2.5 / tempo seconds exactly): at 135 BPM and 44,100 Hz its ticks are
// 816 frames against our 816.67, and its render runs ahead by 25 ms after 30 s, more than a
// tick. Given the song's `tempo`, the reference renders at the rate nearest 44,100 Hz at
// which that tempo's ticks are whole frames (44,118 Hz for 135 BPM) and is resampled to
// 44,100 Hz, so that both keep the same time. Songs that change tempo drift at the others.
std::string referenceRender(const std::string& path, double seconds, Wav& out, uint32_t tempo = 0);
// That rate for a tempo; 44,100 for tempo 0.
uint32_t referenceRate(uint32_t tempo);

// Songs shipped by Debian packages: tecnoballz-data (MODs), ri-li-data (XMs and a MOD),
// gweled (an S3M). `skip` names the package that is missing and how to get it.
struct PackagedSongs {
  std::vector<std::string> paths;  // sorted
  std::string skip;
};
PackagedSongs packagedSongs(const std::string& package, const std::string& extension);
