// A tracker rule's module through demo-play, through our player with the rule off, and
// through openmpt123.
#include "tests/song/rule_check.h"

#include <algorithm>
#include <cmath>

#include "song/song_render.h"
#include "tools/files/file_io.h"

// Shows whether one playing rule decides how a small module sounds, by setting renders with and
// without it against the reference. checkRule makes the renders, and the correlation figures come
// from the shared harness. tickPattern and rowOrder then turn the same renders into short strings
// that a test can compare or print. Both strings are relative to the loudest part of their own
// render, so the overall gain of a player does not matter.
std::string tickPattern(const Wav& w, uint32_t tickFrames, size_t ticks) {
  const size_t channels = std::max<uint32_t>(w.channels, 1);
  const size_t frames = w.samples.size() / channels;
  std::vector<double> level;
  // Only whole ticks count, so a short render gives a shorter string than `ticks`.
  for (size_t t = 0; t < ticks && (t + 1) * tickFrames <= frames; ++t) {
    double sum = 0;
    for (size_t f = t * tickFrames; f < (t + 1) * tickFrames; ++f) {
      double mono = 0;
      for (size_t c = 0; c < channels; ++c) mono += w.samples[f * channels + c];
      sum += mono * mono;
    }
    level.push_back(std::sqrt(sum / tickFrames));
  }
  const double loudest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
  std::string out;
  // With a loudest tick of 0.8, levels above 0.2 print '#' and levels below 0.04 print '.'.
  for (double l : level) out += l > loudest / 4 ? '#' : l < loudest / 20 ? '.' : '+';
  return out;
}

// 13 is odd, so k * 13 + 5 takes each value modulo 32 once over 32 rows. Rows 0, 1, 2 and 3 get
// 12, 38, 64 and 26, all within 2 to 64.
uint8_t rowVolume(uint32_t k) { return static_cast<uint8_t>(2 + 2 * ((k * 13 + 5) % 32)); }

std::vector<uint8_t> rowVolumes() {
  std::vector<uint8_t> v;
  for (uint32_t k = 0; k < 32; ++k) v.push_back(rowVolume(k));
  return v;
}

std::string rowOrder(const Wav& w, uint32_t rowFrames, const std::vector<uint8_t>& volumes) {
  const size_t channels = std::max<uint32_t>(w.channels, 1);
  const size_t frames = w.samples.size() / channels;
  std::vector<double> level;
  for (size_t start = 0; start + rowFrames <= frames; start += rowFrames) {
    double sum = 0;
    // Skips the first and last quarter, where a neighbouring note or an attack could colour the
    // level. For 2,646 frames it measures frames 661 to 1983.
    for (size_t f = start + rowFrames / 4; f < start + rowFrames * 3 / 4; ++f) {
      double mono = 0;
      for (size_t c = 0; c < channels; ++c) mono += w.samples[f * channels + c];
      sum += mono * mono;
    }
    level.push_back(std::sqrt(sum / (rowFrames / 2)));
  }
  const double loudest = level.empty() ? 0 : *std::max_element(level.begin(), level.end());
  const double largest = volumes.empty() ? 0 : *std::max_element(volumes.begin(), volumes.end());
  std::string out;
  for (double l : level) {
    // The loudest row sets the scale, so a row at the largest volume has to be among those played,
    // or the other rows read too high.
    const double v = loudest > 0 ? l / loudest * largest : 0;
    size_t best = 0;
    for (size_t i = 1; i < volumes.size(); ++i) {
      if (std::fabs(volumes[i] - v) < std::fabs(volumes[best] - v)) best = i;
    }
    if (!out.empty()) out += ' ';
    // Volumes from rowVolumes lie 2 apart, so a level is at most 1 from the nearest inside their
    // range. 12.5 reads as volume 12, row 0; 12.9 is 0.9 away and gives '?'.
    out += volumes.empty() || std::fabs(volumes[best] - v) > 0.7 ? std::string("?") : std::to_string(best);
  }
  return out;
}

RuleCheck checkRule(const RuleModule& m) {
  RuleCheck r;
  r.skip = referencePlayerMissing();
  if (!r.skip.empty()) return r;
  const std::string path = writeScratch(m.name, m.file);
  r.on = CompareWithReference(path, m.seconds);
  // The player was found above, so a skip at this point is unexpected and counts as an error.
  r.error = r.on.skip + r.on.error;
  if (!r.error.empty()) return r;

  ModuleImage module, other;
  r.error = loadModuleFile(path.c_str(), module);
  if (r.error.empty() && !m.offFile.empty())
    r.error = loadModuleFile(writeScratch("off-" + m.name, m.offFile).c_str(), other);
  if (!r.error.empty()) return r;
  r.readerRules = module.rules;
  // The reference renders over the span compared, at the rate of the song's tempo.
  Wav theirs;
  // CompareWithReference returns figures and no samples, so the reference is rendered again for
  // the second comparison and the strings.
  r.error = referenceRender(path, r.on.seconds, theirs, module.song.tempo);
  if (!r.error.empty()) return r;
  const uint64_t frames = static_cast<uint64_t>(r.on.seconds * kRenderRate);
  const Wav ours = wavOf(renderSong(module, 0, frames), kRenderRate);
  if (m.offFile.empty()) {
    // Without a file of its own, the second render plays the same module with just this rule's
    // bits cleared.
    other = module;
    other.rules &= ~m.rule;
  }
  const Wav off = wavOf(renderSong(other, 0, frames), kRenderRate);
  // Uses the span and tick of the first comparison, so the two sets of figures differ only by what
  // was rendered.
  r.off = compareRenders(off, theirs, r.on.seconds, r.on.tick);

  const size_t ticks = frames / m.tickFrames;
  r.ticksOn = tickPattern(ours, m.tickFrames, ticks);
  r.ticksOff = tickPattern(off, m.tickFrames, ticks);
  r.ticksTheirs = tickPattern(theirs, m.tickFrames, ticks);
  if (!m.rowVolumes.empty()) {
    r.rowsOn = rowOrder(ours, m.rowFrames, m.rowVolumes);
    r.rowsOff = rowOrder(off, m.rowFrames, m.rowVolumes);
    r.rowsTheirs = rowOrder(theirs, m.rowFrames, m.rowVolumes);
  }
  return r;
}
