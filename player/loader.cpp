// The loader: validates the fixed header, maps offsets into the image, decodes deltas once.
#include "player/loader.h"

#include <cstring>

namespace {

// First quarter of 64 * sin(2*pi*i/256), rounded to nearest.
constexpr int8_t kSineQuarter[64] = {
    0,  2,  3,  5,  6,  8,  9,  11, 12, 14, 16, 17, 19, 20, 22, 23, 24, 26, 27, 29, 30, 32,
    33, 34, 36, 37, 38, 39, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56,
    56, 57, 58, 59, 59, 60, 60, 61, 61, 62, 62, 62, 63, 63, 63, 64, 64, 64, 64, 64};

// Smallest image loadModule accepts. The header is read through a cast of the image's first bytes,
// so the struct's layout is the file's layout.
constexpr size_t kHeaderSize = sizeof(MxmHeader);

// A header that would make the sequencer divide by zero, index past its tables or run with
// no channels is not loaded.
bool usableHeader(const MxmHeader& h) {
  // Four bytes are compared, so the zero after the three letters must match too.
  return std::memcmp(h.magic, "MXM", 4) == 0 && h.channelCount >= 1 &&
         h.channelCount <= kMxmMaxChannels && h.orderCount >= 1 && h.orderCount <= 256 &&
         h.initialSpeed != 0 && h.initialTempo != 0;
}

void copyHeader(LoadedHeader& out, const MxmHeader& h) {
  out.orderCount = h.orderCount;
  out.restartOrder = h.restartOrder;
  out.channelCount = h.channelCount;
  // usableHeader bounds the channel and order counts but not this one, so a larger count is cut
  // here instead of refusing the module.
  out.instrumentCount =
      h.instrumentCount < kMxmMaxInstruments ? h.instrumentCount : kMxmMaxInstruments;
  out.initialSpeed = h.initialSpeed;
  out.initialTempo = h.initialTempo;
  out.flags = h.flags;
  out.lowestPitch = h.lowestPitch;
  out.highestPitch = h.highestPitch;
  std::memcpy(out.initialPanning, h.initialPanning, sizeof out.initialPanning);
  std::memcpy(out.orders, h.orders, sizeof out.orders);
}

// Offsets to pointers; a record that would not fit before the image end locates nothing.
void mapOffsets(LoadedHeader& out, const MxmHeader& h, const uint8_t* image, size_t size) {
  // Every slot is visited, whatever the instrument count, and one that fails the test keeps a null
  // pointer and zero samples.
  for (uint32_t i = 0; i < kMxmMaxInstruments; ++i) {
    const size_t off = h.instrumentOffsets[i];
    out.instruments[i] = nullptr;
    out.instrumentSamples[i] = 0;
    // Testing off > size first keeps the unsigned size - off from wrapping round.
    if (off > size || size - off < sizeof(MxmInstrument)) continue;
    const auto* ins = reinterpret_cast<const MxmInstrument*>(image + off);
    const size_t fit = (size - off - sizeof(MxmInstrument)) / sizeof(MxmSampleHeader);
    size_t count = ins->sampleCount < kMxmMaxSamplesPerInstrument ? ins->sampleCount
                                                                  : kMxmMaxSamplesPerInstrument;
    // The sample headers follow the instrument record directly. If it claims 5 and the image has
    // room for 3, the count becomes 3.
    if (count > fit) count = fit;
    out.instruments[i] = ins;
    out.instrumentSamples[i] = static_cast<uint8_t>(count);
  }
  for (uint32_t i = 0; i < 256; ++i) {
    const size_t off = h.patternOffsets[i];
    out.patterns[i] = (off <= size && size - off >= 4) ? image + off : nullptr;
  }
  for (uint32_t i = 0; i < kMxmSampleBlocks; ++i) {
    const size_t off = h.sampleDataOffsets[i];
    out.sampleData[i] = off < size ? image + off : nullptr;
  }
  out.imageEnd = image + size;
}

}  // namespace

bool decodeSampleDeltas(uint8_t* image, size_t size, const MxmHeader& h, DeltaBounds bounds) {
  size_t at = h.sampleDataStart;
  if (bounds == DeltaBounds::refuse) {
    // Summed in 64 bits so that large lengths cannot wrap; data ending exactly at the image end is
    // accepted.
    const uint64_t end = uint64_t{h.sampleDataStart} + h.sample8Length + uint64_t{h.sample16Length} * 2;
    if (end > size) return false;
  }
  if (at >= size) return true;
  const size_t bytes = h.sample8Length < size - at ? h.sample8Length : size - at;
  uint8_t sum8 = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // Sums wrap modulo 256: deltas 5, 3, 254 become 5, 8, 6.
    sum8 = static_cast<uint8_t>(sum8 + image[at + i]);
    image[at + i] = sum8;
  }
  at += bytes;
  // If the 8-bit data was cut at the image end, nothing is left here and this is 0; an odd last
  // byte stays as it is.
  const size_t values = h.sample16Length < (size - at) / 2 ? h.sample16Length : (size - at) / 2;
  uint16_t sum16 = 0;
  for (size_t i = 0; i < values; ++i) {
    uint8_t* v = image + at + 2 * i;
    // Built low byte first from single bytes, so neither an odd address nor the host's byte order
    // matters.
    sum16 = static_cast<uint16_t>(sum16 + (v[0] | v[1] << 8));
    v[0] = static_cast<uint8_t>(sum16);
    v[1] = static_cast<uint8_t>(sum16 >> 8);
  }
  return true;
}

void buildWaveTables(int8_t tables[4][256]) {
  int8_t* sine = tables[0];
  for (int i = 0; i < 64; ++i) sine[i] = kSineQuarter[i];
  sine[64] = 64;
  // Mirrors the first quarter around the peak at 64: entry 65 takes entry 63, entry 128 takes
  // entry 0. The next loop negates this half, so it must come after.
  for (int i = 65; i <= 128; ++i) sine[i] = sine[128 - i];
  for (int i = 128; i < 256; ++i) sine[i] = static_cast<int8_t>(-sine[i - 128]);
  for (int i = 0; i < 256; ++i) {
    // Climbs from 0 to 64 at entry 127, holds at 128, then jumps to -63 at 129 and returns to 0 at
    // 255.
    const int rampUp = i <= 128 ? (i + 1) / 2 : -((256 - i) / 2);
    tables[1][i] = static_cast<int8_t>(rampUp);
    tables[2][i] = static_cast<int8_t>(i >= 1 && i <= 128 ? 64 : -64);
    tables[3][i] = static_cast<int8_t>(-rampUp);
  }
}

bool loadModule(PlayerState& p, uint8_t* image, size_t size) {
  // This clears the rules as well, so setRules has to come after loading. A refused image leaves a
  // channel count of 0, which startSong tests.
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  p.playing.store(0, std::memory_order_relaxed);
  p.publishedPosition.store(0, std::memory_order_relaxed);
  if (image == nullptr || size < kHeaderSize || size > 0x7FFFFFFFu) return false;
  auto* h = reinterpret_cast<MxmHeader*>(image);
  if (!usableHeader(*h)) return false;
  copyHeader(p.header, *h);
  mapOffsets(p.header, *h, image, size);
  if (h->flags & kMxmFlagDeltaSamples) {
    // Cleared in the image itself before decoding, so loading the same image again does not sum
    // the samples twice. The copy in p.header was taken earlier and keeps the bit.
    h->flags = static_cast<uint16_t>(h->flags & ~kMxmFlagDeltaSamples);
    decodeSampleDeltas(image, size, *h, DeltaBounds::clamp);
  }
  buildWaveTables(p.waveTables);
  return true;
}

void setRules(PlayerState& p, PlayRules rules) {
  if (!p.playing.load(std::memory_order_relaxed)) p.rules = rules;
}

void startSong(PlayerState& p, uint32_t order) {
  if (p.playing.load(std::memory_order_relaxed) || p.header.channelCount == 0) return;
  p.currentOrder = p.pendingOrder = order;
  p.currentRow = p.pendingRow = 0;
  // Wipes every channel, so the initial panning must be written afterwards.
  std::memset(static_cast<void*>(p.channels), 0, sizeof p.channels);
  for (uint32_t c = 0; c < kMxmMaxChannels; ++c)
    p.channels[c].channelPanning = p.header.initialPanning[c];
  p.globalVolume = 64;
  p.speed = p.header.initialSpeed;
  // Starts at the last tick number of a row: 5 for a speed of 6.
  p.tickCounter = static_cast<uint8_t>(p.speed - 1);
  p.tempo = p.header.initialTempo;
  publishPosition(p);
  // Release order makes everything set above visible to a thread that reads the flag with acquire
  // and sees 1, so new setup belongs before this line.
  p.playing.store(1, std::memory_order_release);
}

// Only lowers the flag and does not wait for a thread that is already working on the state.
void stopSong(PlayerState& p) { p.playing.store(0, std::memory_order_seq_cst); }
