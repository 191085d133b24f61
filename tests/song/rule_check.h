// One tracker rule checked against openmpt123: a small module rendered by demo-play (as the
// reader sets the rules), by our player in process with the rule switched off, and by the
// reference, with the figures of the harness and, per tick, which ticks sound.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "player/play_rules.h"
#include "tests/song/reference_metrics.h"

struct RuleCheck {
  std::string skip;           // openmpt123 missing
  std::string error;          // a render or a read failed
  PlayRules readerRules = 0;  // the rules the reader set for the file
  ReferenceComparison on;     // demo-play against openmpt123
  ReferenceComparison off;    // in process with the rule off (or the other file), against openmpt123
  // Per tick of `tickFrames` frames: '#' sounding (above a quarter of the loudest tick),
  // '.' silent (below a twentieth), '+' between.
  std::string ticksOn, ticksOff, ticksTheirs;
  // With a volume table: the rows played in order, each told by its level (see rowOrder).
  std::string rowsOn, rowsOff, rowsTheirs;
  bool meetsOn() const { return on.envelope >= kEnvelopeThreshold && on.spectrum >= kSpectrumThreshold; }
  bool meetsOff() const { return off.envelope >= kEnvelopeThreshold && off.spectrum >= kSpectrumThreshold; }
};

// A rule's module and how to look at it.
struct RuleModule {
  RuleModule(std::string n, std::vector<uint8_t> f, PlayRules r = 0)
      : name(std::move(n)), file(std::move(f)), rule(r) {}
  std::string name;  // the file's name in scratchDir()
  std::vector<uint8_t> file;
  PlayRules rule = 0;            // switched off for the second render
  std::vector<uint8_t> offFile;  // non-empty: the second render plays this file as read instead
  double seconds = 30;           // compared over this, or the song when it is shorter
  uint32_t tickFrames = 882;
  // Non-empty: the volume each row of the song plays a note at, for rowOrder over rows of
  // `rowFrames` frames.
  std::vector<uint8_t> rowVolumes;
  uint32_t rowFrames = 2646;
};

RuleCheck checkRule(const RuleModule& m);

// Volumes for songs whose rows each play a note at a volume of their own: row k's, 32
// different even volumes with neighbouring rows far apart; and all of them in row order.
uint8_t rowVolume(uint32_t k);
std::vector<uint8_t> rowVolumes();

// The rows a render plays, for a song whose rows each play one steady note at a volume of
// their own: per row the index into `volumes` of the volume nearest the row's level (taken
// over the middle half of the row, against the loudest row as the largest volume), or '?'.
std::string rowOrder(const Wav& w, uint32_t rowFrames, const std::vector<uint8_t>& volumes);

// The tick pattern of a render (see RuleCheck) over its first `ticks` ticks.
std::string tickPattern(const Wav& w, uint32_t tickFrames, size_t ticks);
