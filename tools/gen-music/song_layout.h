// Lays the song out in time: sections of the show become orders and rows at a tempo and
// speed, and notes meant for a moment of the show land on the tick nearest to it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/gen-music/module_builder.h"

// The listener hears song position p at DemoTime p + 72 ms: the picture clock runs 300 ms
// behind the music start and the stream ring plays 16,384 frames (371.5 ms) late.
constexpr int kHeardLatencyMs = 72;
constexpr int kRowsPerPattern = 64;

struct SongSection {
  const char* name;
  int demoStart, demoEnd;  // DemoTime span the section covers
  int tempo, speed;
  int orders;              // orders (patterns) it takes
};

struct SongRow {
  int order, row;
  int speed, tempo;
  int section;
  int64_t firstTick;
};

class SongLayout {
 public:
  SongLayout(std::vector<SongSection> sections, int channels);

  // Tick nearest to where a moment of the show is heard.
  int64_t TickForDemoTime(double demoMs) const;
  // DemoTime at which a tick is heard.
  double DemoTimeOfTick(int64_t tick) const;
  // First tick of a row of a section (rows counted from the section's start), plus `sub` ticks.
  int64_t SectionTick(int section, int row, int sub = 0) const;
  const SongSection& Section(int s) const { return sections_[s]; }
  int SectionRows(int s) const { return sectionRows_[s]; }
  int SectionSpeed(int s) const { return sections_[s].speed; }

  // Places a cell on the row holding the tick, with a note delay when the tick is not the
  // row's first. False (and nothing written) when the channel's cell is taken there, or
  // the cell needs its effect slot for something else.
  bool Put(int64_t tick, int channel, BuilderCell cell);
  // Puts the cell on the first channel of the pool that is free on that row.
  bool PutAny(int64_t tick, const std::vector<int>& pool, BuilderCell cell);
  // Whether a channel's cell on the tick's row is free.
  bool Free(int64_t tick, int channel) const;

  const std::vector<SongRow>& Rows() const { return rows_; }
  std::vector<BuilderPattern>& Patterns() { return patterns_; }
  int OrderCount() const { return orderCount_; }
  const std::string& Error() const { return error_; }
  int64_t TotalTicks() const { return int64_t(tickFrames_.size()) - 1; }
  uint64_t FrameOfTick(int64_t t) const { return tickFrames_[size_t(t)]; }

 private:
  const SongRow* RowOfTick(int64_t tick) const;

  std::vector<SongSection> sections_;
  std::vector<int> sectionRows_;
  std::vector<int> sectionFirstRow_;
  std::vector<SongRow> rows_;
  std::vector<uint64_t> tickFrames_;  // start frame of every tick, and one past the end
  std::vector<BuilderPattern> patterns_;
  int channels_;
  int orderCount_ = 0;
  std::string error_;
};
