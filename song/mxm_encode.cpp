// Laying out MXM records byte by byte.
#include "song/mxm_encode.h"

#include <cstring>

namespace {

// Copies a record's memory as it stands, so the struct's layout and the machine's byte order are
// those of the image. Only for plain records without pointers.
template <typename Record>
void append(std::vector<uint8_t>& out, const Record& r) {
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(&r);
  out.insert(out.end(), raw, raw + sizeof r);
}

}  // namespace

// The channel is not masked, so it must fit below the group bits.
uint8_t mxmEntryFlags(const MxmEntry& e) {
  return static_cast<uint8_t>(e.channel | (e.hasNote ? kEntryNote : 0) | (e.hasVolume ? kEntryVolume : 0) |
                              (e.hasEffect ? kEntryEffect : 0));
}

void setMxmSongFields(MxmHeader& h, const MxmSongFields& f) {
  h.orderCount = f.orderCount;
  h.restartOrder = f.restartOrder;
  h.channelCount = f.channelCount;
  h.patternCount = f.patternCount;
  h.instrumentCount = f.instrumentCount;
  h.initialSpeed = f.speed;
  h.initialTempo = f.tempo;
  h.flags = f.flags;
  h.sampleDataStart = f.sampleDataStart;
  h.sample8Length = f.sample8Length;
  h.sample16Length = f.sample16Length;
  h.lowestPitch = f.lowestPitch;
  h.highestPitch = f.highestPitch;
  std::memcpy(h.initialPanning, f.panning, sizeof h.initialPanning);
  // Stops at the table's end even if orderCount is larger; entries behind the given orders keep
  // what they held.
  for (uint32_t i = 0; i < f.orderCount && i < sizeof h.orders; ++i) h.orders[i] = f.orders[i];
}

// Reserves the header's place with zeros, so that bytes.size() is an offset from the image start
// and no record lands at 0, which readers take as absent.
MxmImageWriter::MxmImageWriter() : bytes(sizeof(MxmHeader), 0) {}

void MxmImageWriter::addInstrument(uint32_t index, MxmInstrument record, const MxmSampleHeader* samples,
                                   uint32_t count) {
  header.instrumentOffsets[index] = static_cast<uint32_t>(bytes.size());
  // Overwrites the caller's count, so it matches the headers that follow.
  record.sampleCount = count;
  append(bytes, record);
  for (uint32_t s = 0; s < count; ++s) append(bytes, samples[s]);
}

void MxmImageWriter::beginPattern(uint32_t index, uint32_t rows) {
  header.patternOffsets[index] = static_cast<uint32_t>(bytes.size());
  append(bytes, rows);
}

// The group order is the one readPattern expects. Within a row the caller adds entries by rising
// channel.
void MxmImageWriter::addEntry(const MxmEntry& e) {
  bytes.push_back(mxmEntryFlags(e));
  if (e.hasNote) {
    bytes.push_back(e.note);
    bytes.push_back(e.instrument);
  }
  if (e.hasVolume) bytes.push_back(e.volume);
  if (e.hasEffect) {
    bytes.push_back(e.effect);
    bytes.push_back(e.parameter);
  }
}

void MxmImageWriter::endRow() { bytes.push_back(0); }

void MxmImageWriter::addSampleBlock(uint32_t block, const uint8_t* data, size_t size) {
  // The offset is noted before the data is appended, as with instruments and patterns.
  header.sampleDataOffsets[block] = static_cast<uint32_t>(bytes.size());
  bytes.insert(bytes.end(), data, data + size);
}

// Later changes to `header` don't reach the image unless this is called again.
void MxmImageWriter::finish() {
  std::memcpy(header.magic, "MXM", 4);
  std::memcpy(bytes.data(), &header, sizeof header);
}
