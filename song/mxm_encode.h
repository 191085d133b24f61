// The one encoder of MXM records: every producer of module images (the song converter, the
// show's song generator, the player tests) lays its image out through it. It writes the
// header with its offset tables, instrument records with their sample headers, pattern
// entries and rows, and sample data blocks, where and in the order its caller says.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/mxm_format.h"

// One pattern entry: which groups it carries and their bytes. An entry for a channel other
// than 0 may carry none (an empty cell); the flags byte of channel 0 would then be the
// row's end.
struct MxmEntry {
  uint8_t channel = 0;
  bool hasNote = false, hasVolume = false, hasEffect = false;  // note and instrument go together
  uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

// The entry's flags byte: its channel and the groups it carries.
uint8_t mxmEntryFlags(const MxmEntry& e);
// Bytes the entry takes: the flags byte and those of its groups.
inline size_t mxmEntrySize(const MxmEntry& e) { return 1 + mxmEntryBytes(mxmEntryFlags(e)); }
// An entry that carries nothing; left out of a pattern (channel 0 has no empty form).
inline bool mxmEntryEmpty(const MxmEntry& e) { return !e.hasNote && !e.hasVolume && !e.hasEffect; }

// The song parameters of the header, as every producer of an image gives them.
struct MxmSongFields {
  const uint8_t* orders;  // orderCount of them
  uint32_t orderCount, restartOrder, channelCount, patternCount, instrumentCount;
  uint8_t speed, tempo;
  uint16_t flags;
  int32_t lowestPitch, highestPitch;
  const uint8_t* panning;  // 32 channel pannings
  uint32_t sampleDataStart = 0, sample8Length = 0, sample16Length = 0;  // delta coding only
};
void setMxmSongFields(MxmHeader& h, const MxmSongFields& f);

// The record of an instrument description with the song's field names (sampleMap, fadeOut,
// vibratoWaveform, vibratoSweep, vibratoDepth, vibratoRate); the envelopes are the caller's.
template <typename Instrument>
MxmInstrument mxmInstrumentOf(const Instrument& in) {
  MxmInstrument r{};
  for (int n = 0; n < 96; ++n) r.sampleMap[n] = in.sampleMap[n];
  r.fadeOutSpeed = in.fadeOut;
  r.vibratoWaveform = in.vibratoWaveform;
  r.vibratoSweep = in.vibratoSweep;
  r.vibratoDepth = in.vibratoDepth;
  r.vibratoRate = in.vibratoRate;
  return r;
}

// The header of a sample description with the song's field names (loopStart, end, type,
// volume, panning, pitchOffset), playing data block `block`.
template <typename Sample>
MxmSampleHeader mxmSampleHeaderOf(const Sample& s, uint32_t block) {
  MxmSampleHeader h{};
  h.loopStart = s.loopStart;
  h.end = s.end;
  h.type = s.type;
  h.defaultVolume = s.volume;
  h.defaultPanning = s.panning;
  h.pitchOffset = s.pitchOffset;
  h.dataBlock = static_cast<uint16_t>(block);
  return h;
}

// The image under construction. `header` holds the song fields the caller sets; the
// offsets are set by the calls that place the records, counted from the image start.
struct MxmImageWriter {
  MxmHeader header{};
  std::vector<uint8_t> bytes;  // the image so far, beginning with room for the header

  MxmImageWriter();
  size_t size() const { return bytes.size(); }
  // Instrument number index + 1: its record (sample count taken from `count`), then its
  // `count` sample headers.
  void addInstrument(uint32_t index, MxmInstrument record, const MxmSampleHeader* samples, uint32_t count);
  // Pattern `index` starts here with its row count; entries and row ends follow.
  void beginPattern(uint32_t index, uint32_t rows);
  void addEntry(const MxmEntry& e);
  void endRow();
  // A whole pattern: `entryAt(row, channel)` gives each cell's entry; empty ones are left out.
  template <typename EntryAt>
  void addPattern(uint32_t index, uint32_t rows, uint32_t channels, EntryAt entryAt) {
    beginPattern(index, rows);
    for (uint32_t r = 0; r < rows; ++r) {
      for (uint32_t ch = 0; ch < channels; ++ch) {
        const MxmEntry e = entryAt(r, ch);
        if (!mxmEntryEmpty(e)) addEntry(e);
      }
      endRow();
    }
  }
  // Data block `block` starts here.
  void addSampleBlock(uint32_t block, const uint8_t* data, size_t size);
  // The header written in front (magic included); the image is `bytes`.
  void finish();
};
