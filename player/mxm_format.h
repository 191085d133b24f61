// The MXM module layout, read in place from the module image (little-endian, packed).
#pragma once

#include <cstddef>
#include <cstdint>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "MXM records are read in place as little-endian");

#pragma pack(push, 1)

// The fixed header at the start of the image: song parameters and three offset tables.
struct MxmHeader {
  char magic[4];        // "MXM\0"
  uint32_t orderCount;  // 1..256
  uint32_t restartOrder;
  uint32_t channelCount;     // 1..32
  uint32_t patternCount;     // informative only
  uint32_t instrumentCount;  // 0..128
  uint8_t initialSpeed;      // ticks per row
  uint8_t initialTempo;      // beats per minute
  uint16_t flags;            // kMxmFlag*
  uint32_t sampleDataStart;  // delta decoding only
  uint32_t sample8Length;    // bytes
  uint32_t sample16Length;   // 16-bit values
  int32_t lowestPitch;
  int32_t highestPitch;
  uint8_t initialPanning[32];
  uint8_t orders[256];
  uint32_t instrumentOffsets[128];  // entry i locates instrument i+1
  uint32_t patternOffsets[256];
  uint32_t sampleDataOffsets[2048];
};

// Twelve points and the walk parameters of a volume or panning envelope.
struct MxmEnvelope {
  uint8_t lastPoint;     // index of the last point, 0..11
  uint8_t sustainPoint;  // 0xFF = none
  uint8_t loopStart;
  uint8_t loopEnd;  // 0xFF = no loop
  struct Point {
    uint16_t duration;  // ticks to the next point
    uint16_t value;     // 0..64
  } points[12];
};

struct MxmSampleHeader {
  uint32_t loopStart;      // sample values
  uint32_t end;            // loop end when looping, else the length
  uint8_t type;            // kSample* bits
  uint8_t defaultVolume;   // 0..64
  uint8_t defaultPanning;  // 0..255
  int16_t pitchOffset;     // relative note * 256 + fine tune
  uint16_t dataBlock;      // index into the sample data offsets
  uint8_t reserved;
};

// An instrument record; its sample headers follow it directly.
struct MxmInstrument {
  uint32_t sampleCount;   // 0..16
  uint8_t sampleMap[96];  // note-1 -> sample header index
  uint16_t fadeOutSpeed;
  uint8_t vibratoWaveform;
  uint8_t vibratoSweep;
  uint8_t vibratoDepth;
  uint8_t vibratoRate;
  MxmEnvelope volumeEnvelope;
  MxmEnvelope panningEnvelope;
  uint8_t reserved[46];

  const MxmSampleHeader* samples() const {
    return reinterpret_cast<const MxmSampleHeader*>(this + 1);
  }
};

#pragma pack(pop)

static_assert(sizeof(MxmHeader) == 0x2750);
static_assert(offsetof(MxmHeader, orders) == 0x50);
static_assert(offsetof(MxmHeader, sampleDataOffsets) == 0x750);
static_assert(sizeof(MxmEnvelope) == 52);
static_assert(sizeof(MxmSampleHeader) == 16);
static_assert(offsetof(MxmInstrument, volumeEnvelope) == 0x6A);
static_assert(offsetof(MxmInstrument, panningEnvelope) == 0x9E);
static_assert(sizeof(MxmInstrument) == 0x100);

constexpr uint16_t kMxmFlagLinear = 1u << 0;  // clear = period mode
constexpr uint16_t kMxmFlagKeepPanning = 1u
                                         << 1;  // an instrument does not set the sample's panning
constexpr uint16_t kMxmFlagDeltaSamples = 1u << 2;

constexpr uint8_t kSample16Bit = 1u << 2;
constexpr uint8_t kSampleLoop = 1u << 3;
constexpr uint8_t kSamplePingPong = 1u << 4;
constexpr uint8_t kSampleBackwards = 1u << 5;  // run-time playing direction
// A stereo sample (played so only under kRuleStereoSamples): its data block holds the mix of
// its two channels, the next block the left channel and the one after it the right.
constexpr uint8_t kSampleStereo = 1u << 6;

// A pattern: a u32 row count, then rows of entries, each row ended by a zero byte.
constexpr uint8_t kEntryChannelMask = 0x1F;
constexpr uint8_t kEntryNote = 1u << 5;    // note and instrument bytes follow
constexpr uint8_t kEntryVolume = 1u << 6;  // volume byte follows
constexpr uint8_t kEntryEffect = 1u << 7;  // effect and parameter bytes follow

// Bytes that follow an entry's flags byte.
constexpr size_t mxmEntryBytes(uint8_t flags) {
  return ((flags & kEntryNote) ? 2 : 0) + ((flags & kEntryVolume) ? 1 : 0) + ((flags & kEntryEffect) ? 2 : 0);
}

constexpr uint8_t kNoteKeyOff = 97;
constexpr uint32_t kMxmMaxChannels = 32;
constexpr uint32_t kMxmMaxInstruments = 128;
constexpr uint32_t kMxmMaxSamplesPerInstrument = 16;
constexpr uint32_t kMxmSampleBlocks = 2048;
constexpr uint32_t kEnvelopePoints = 12;
