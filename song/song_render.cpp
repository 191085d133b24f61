// Offline runs of the player: song length, PCM blocks and WAV files.
#include "song/song_render.h"

#include <cstring>
#include <map>
#include <memory>

#include "player/player.h"
#include "player/sequencer.h"
#include "song/mxm.h"

namespace {

constexpr uint32_t kBlockFrames = 4096;

// The state is loaded from the address of this copy, so the two are kept together. The rules are
// not part of the image and are set before the song starts.
struct OfflinePlayer {
  std::vector<uint8_t> image;
  std::unique_ptr<PlayerState> state = std::make_unique<PlayerState>();
  OfflinePlayer(const ModuleImage& m, uint32_t order) : image(m.bytes) {
    loadModule(*state, image.data(), image.size());
    setRules(*state, m.rules);
    startSong(*state, order);
  }
};

}  // namespace

// Runs ticks without mixing and adds up their lengths, which gives row times without rendering.
SongLength walkSong(const ModuleImage& module, uint32_t order, uint64_t limit,
                    const std::function<void(const PlayerState&, uint64_t frame)>& onRow) {
  OfflinePlayer run(module, order);
  PlayerState& p = *run.state;
  // Indexed by position in the order list, not by pattern, so a pattern played by two orders is
  // not taken for a repeat.
  std::vector<std::vector<bool>> visited(256);
  const uint32_t orderCount = p.header.orderCount;
  uint32_t previousOrder = order;
  uint64_t frame = 0;
  uint32_t toNextTick = 0;  // 24.8, as the mixer counts
  while (frame < limit) {
    // A pattern loop under way (as the rows before this tick left it) plays rows again.
    bool inLoop = false;
    // Read before processTick, which may change the counts. A loop in one channel excuses repeats
    // of the whole row.
    for (uint32_t c = 0; c < p.header.channelCount; ++c) inLoop |= p.channels[c].patternLoopCount != 0;
    processTick(p);
    if (p.newRow) {
      const uint32_t o = p.currentOrder, row = p.currentRow;
      std::vector<bool>& rows = visited[o & 255];
      if (rows.size() <= row) rows.resize(row + 1);
      // Catches a return to rows not yet visited, such as a walk begun at order 5 of 8 that goes
      // from 7 to 2. With a single order this stays false and the visited rows decide.
      const bool wrapped = previousOrder == orderCount - 1 && o < previousOrder;
      // The frame returned is the repeated row's start, and onRow is not called for that row.
      if ((rows[row] && !inLoop) || wrapped) return {frame, true};
      rows[row] = true;
      previousOrder = o;
      if (onRow) onRow(p, frame);
    }
    // The fraction is carried over so that it does not add up to drift: ticks of 848.5 frames
    // (217,216) advance 848, then 849.
    toNextTick += tickLength_24_8(p.tempo);
    frame += toNextTick >> 8;
    toNextTick &= 0xFF;
  }
  return {limit, false};
}

SongLength measureSong(const ModuleImage& module, uint32_t order, uint64_t limit) {
  return walkSong(module, order, limit, nullptr);
}

std::string settleKeptPanning(Song& song, uint64_t limit, std::vector<std::string>& lossy) {
  if (!song.keepPanning) return {};
  ModuleImage module;
  std::string e = writeMxm(song, module.bytes);
  if (!e.empty()) return e;
  module.size = module.bytes.size();
  module.bytes.resize(module.size + kImageSlack, 0);
  module.rules = song.rules;
  // Cell (pattern, row, channel) -> the panning the channel keeps there, or -1 when the
  // song passes that cell with different pannings.
  std::map<uint64_t, int> needed;
  const uint32_t channels = song.channels;
  // The song is only read during the walk; edits wait until it ends. Rows not reached within the
  // limit are not settled.
  walkSong(module, 0, limit, [&](const PlayerState& p, uint64_t) {
    const uint32_t pattern = song.orders[p.currentOrder];
    for (uint32_t c = 0; c < channels; ++c) {
      const SongCell& cell = song.patterns[pattern].cells[size_t{p.currentRow} * channels + c];
      const ChannelState& ch = p.channels[c];
      if (cell.instrument == 0 || ch.channelPanning == ch.defaultPanning) continue;
      // The channel is in bits 0 to 7, the row in bits 8 to 39 and the pattern above: row 5,
      // channel 3 gives 0x503 in the low bits.
      const uint64_t key = (uint64_t{pattern} << 40) | (uint64_t{p.currentRow} << 8) | c;
      auto [it, fresh] = needed.emplace(key, ch.channelPanning);
      if (!fresh && it->second != ch.channelPanning) it->second = -1;
    }
  });
  // A free effect column takes a set-panning effect; otherwise the note plays a copy of
  // its instrument whose samples' own panning is the kept one (XM applies it on the note,
  // delayed notes included).
  std::map<std::pair<uint8_t, uint8_t>, uint8_t> copies;
  size_t unsettled = 0;
  for (const auto& [key, panning] : needed) {
    SongCell& cell = song.patterns[key >> 40].cells[((key >> 8) & 0xFFFFFFFF) * channels + (key & 0xFF)];
    if (panning < 0 || cell.instrument > song.instruments.size()) {
      ++unsettled;
    } else if (cell.effect == 0 && cell.parameter == 0) {
      cell.effect = kEffectSetPanning;
      cell.parameter = static_cast<uint8_t>(panning);
    } else if (cell.effect != kEffectSetPanning) {
      // A cell that already sets the panning is left as it is. Notes with the same instrument and
      // panning share one copy.
      const auto id = std::make_pair(cell.instrument, static_cast<uint8_t>(panning));
      auto it = copies.find(id);
      if (it == copies.end() && song.instruments.size() < kSongMaxInstruments) {
        // Copied by value first, since push_back may move the vector's elements.
        SongInstrument copy = song.instruments[cell.instrument - 1];
        for (SongSample& smp : copy.samples) smp.panning = id.second;
        song.instruments.push_back(std::move(copy));
        // Taken after push_back, the size is the copy's 1-based number.
        it = copies.emplace(id, static_cast<uint8_t>(song.instruments.size())).first;
      }
      if (it == copies.end()) {
        ++unsettled;
      } else {
        cell.instrument = it->second;
      }
    }
  }
  song.keepPanning = false;
  if (unsettled)
    lossy.push_back(
        formatLine("%zu notes with an instrument reset the channel panning in XM players (they "
                   "are played with different pannings, or no instrument number is left)",
                   unsettled));
  return {};
}

void renderSong(const ModuleImage& module, uint32_t order, uint64_t frames,
                const std::function<bool(const int16_t*, uint32_t)>& sink) {
  OfflinePlayer run(module, order);
  std::vector<int32_t> mix(2 * kBlockFrames);
  std::vector<int16_t> pcm(2 * kBlockFrames);
  for (uint64_t done = 0; done < frames;) {
    // The last block may be shorter: 10,000 frames go out as 4096, 4096 and 1808.
    const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(kBlockFrames, frames - done));
    renderFrames(*run.state, mix.data(), n);
    convertToPcm(mix.data(), pcm.data(), 2 * size_t{n});
    if (!sink(pcm.data(), n)) return;
    done += n;
  }
}

std::vector<int16_t> renderSong(const ModuleImage& module, uint32_t order, uint64_t frames) {
  std::vector<int16_t> out;
  out.reserve(2 * frames);
  renderSong(module, order, frames, [&](const int16_t* pcm, uint32_t n) {
    // The block must be copied out, as the next one overwrites the same buffer.
    out.insert(out.end(), pcm, pcm + 2 * size_t{n});
    return true;
  });
  return out;
}
