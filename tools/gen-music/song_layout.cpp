// Song timing: the player's own 24.8 tick arithmetic decides on which frame each tick falls.
#include "tools/gen-music/song_layout.h"

#include <cmath>

#include "player/effect_codes.h"
#include "player/mixer.h"

namespace {

// Ticks start on whole frames; the fraction of the 24.8 tick length carries over.
struct TickClock {
  uint64_t frame = 0;
  uint32_t carry = 0;  // 1/256 frame
  // With a tick length of 225,920 (882.5 frames), ticks start at frames 0, 882 and 1765: the half
  // frame waits in carry and is not lost.
  void Advance(int tempo) {
    const uint32_t total = carry + tickLength_24_8(uint32_t(tempo));
    frame += total >> 8;
    carry = total & 255;
  }
};

// Inverse of DemoTimeOfTick before rounding; times earlier than the latency give negative frames.
double FrameOfDemoTime(double demoMs) { return (demoMs - kHeardLatencyMs) * kOutputRate / 1000.0; }

}  // namespace

SongLayout::SongLayout(std::vector<SongSection> sections, int channels)
    : sections_(std::move(sections)), channels_(channels) {
  // Runs on through all sections. Each section aims at its absolute end time, so rounding to whole
  // ticks does not add up along the song.
  TickClock clock;
  tickFrames_.push_back(0);
  int order = 0;
  for (size_t s = 0; s < sections_.size(); ++s) {
    const SongSection& sec = sections_[s];
    // Count ticks at this tempo until the next one starts nearest to the section's end.
    const double target = FrameOfDemoTime(sec.demoEnd);
    int64_t ticks = 0;
    // Counts on a copy; the row loop below advances the real clock by the same number of ticks.
    TickClock probe = clock;
    while (true) {
      TickClock next = probe;
      next.Advance(sec.tempo);
      // The ticks > 0 test gives a section at least one tick even when its end is already past.
      if (std::fabs(double(next.frame) - target) > std::fabs(double(probe.frame) - target) && ticks > 0) break;
      probe = next;
      ++ticks;
    }
    const int capacity = sec.orders * kRowsPerPattern;
    int rows = int(ticks / sec.speed);
    int lastSpeed = sec.speed;
    const int rest = int(ticks % sec.speed);
    // Leftover ticks get a short row of their own, or lengthen the last row when the orders are
    // full. At speed 6, 100 ticks make 16 rows and one of 4 ticks; 388 ticks in one order make 63
    // rows and one of 10.
    if (rest) {
      if (rows + 1 <= capacity) {
        ++rows;
        lastSpeed = rest;
      } else {
        lastSpeed = sec.speed + rest;
      }
    }
    // The last row takes the whole surplus: 400 ticks at speed 6 in one order leave it 400 - 63 *
    // 6 = 22.
    if (rows > capacity) {
      lastSpeed = int(ticks - int64_t(capacity - 1) * sec.speed);
      rows = capacity;
    }
    // Also rejects a section too short to reach its last order. This return leaves the patterns
    // unbuilt, so check Error() before placing notes.
    if (lastSpeed > 31 || rows <= (sec.orders - 1) * kRowsPerPattern) {
      error_ = std::string("section ") + sec.name + " does not fit its orders";
      return;
    }
    sectionRows_.push_back(rows);
    sectionFirstRow_.push_back(int(rows_.size()));
    for (int r = 0; r < rows; ++r) {
      SongRow row;
      row.order = order + r / kRowsPerPattern;
      row.row = r % kRowsPerPattern;
      row.speed = r == rows - 1 ? lastSpeed : sec.speed;
      row.tempo = sec.tempo;
      row.section = int(s);
      // The last entry is already the start of the coming tick, hence the minus one.
      row.firstTick = int64_t(tickFrames_.size()) - 1;
      for (int t = 0; t < row.speed; ++t) {
        clock.Advance(sec.tempo);
        tickFrames_.push_back(clock.frame);
      }
      rows_.push_back(row);
    }
    order += sec.orders;
  }
  orderCount_ = order;
  patterns_.resize(size_t(order));
  for (auto& p : patterns_) {
    p.rows = kRowsPerPattern;
    p.cells.assign(kRowsPerPattern, std::vector<BuilderCell>(size_t(channels_)));
  }
  // A section's last order may use fewer than 64 rows: the composer ends it with a
  // pattern break, and the pattern keeps its 64 rows.
}

int64_t SongLayout::TickForDemoTime(double demoMs) const {
  const double f = FrameOfDemoTime(demoMs);
  int64_t lo = 0, hi = TotalTicks();
  while (lo < hi) {  // first tick starting at or after f
    const int64_t mid = (lo + hi) / 2;
    if (double(tickFrames_[size_t(mid)]) < f) lo = mid + 1; else hi = mid;
  }
  // Ties go to the earlier tick. A time past the song's end gives TotalTicks(), which belongs to
  // no row, so Put refuses it.
  if (lo > 0 && f - double(tickFrames_[size_t(lo - 1)]) <= double(tickFrames_[size_t(lo)]) - f) --lo;
  return lo;
}

double SongLayout::DemoTimeOfTick(int64_t tick) const {
  return double(tickFrames_[size_t(tick)]) * 1000.0 / kOutputRate + kHeardLatencyMs;
}

int64_t SongLayout::SectionTick(int section, int row, int sub) const {
  const SongRow& r = rows_[size_t(sectionFirstRow_[size_t(section)] + row)];
  return r.firstTick + sub;
}

// Finds the last row starting at or before the tick; the range is checked only at the end.
const SongRow* SongLayout::RowOfTick(int64_t tick) const {
  size_t lo = 0, hi = rows_.size();
  while (hi - lo > 1) {
    const size_t mid = (lo + hi) / 2;
    if (rows_[mid].firstTick <= tick) lo = mid; else hi = mid;
  }
  return tick >= 0 && tick < TotalTicks() ? &rows_[lo] : nullptr;
}

bool SongLayout::Free(int64_t tick, int channel) const {
  const SongRow* r = RowOfTick(tick);
  return r && patterns_[size_t(r->order)].cells[size_t(r->row)][size_t(channel)].Empty();
}

bool SongLayout::Put(int64_t tick, int channel, BuilderCell cell) {
  const SongRow* r = RowOfTick(tick);
  if (!r) return false;
  BuilderCell& slot = patterns_[size_t(r->order)].cells[size_t(r->row)][size_t(channel)];
  if (!slot.Empty()) return false;
  const int64_t delay = tick - r->firstTick;
  if (delay > 0) {
    // The delay needs the effect slot and a note to act on.
    if (cell.effect >= 0 || cell.note < 0) return false;
    cell.effect = kEffectNoteDelay;
    cell.param = int(delay);
  }
  slot = cell;
  return true;
}

bool SongLayout::PutAny(int64_t tick, const std::vector<int>& pool, BuilderCell cell) {
  for (int ch : pool)
    if (Put(tick, ch, cell)) return true;
  return false;
}
