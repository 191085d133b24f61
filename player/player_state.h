// The module player's whole state: song position and timing, the loaded header, 32 channels.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "player/mxm_format.h"
#include "player/play_rules.h"

// The fixed header as the player holds it: the song parameters copied, the offsets turned
// into pointers. A table entry whose record would not fit inside the image is null.
struct LoadedHeader {
  uint32_t orderCount;
  uint32_t restartOrder;
  uint32_t channelCount;     // 0 = nothing loaded
  uint32_t instrumentCount;  // at most 128
  uint8_t initialSpeed;
  uint8_t initialTempo;
  uint16_t flags;
  int32_t lowestPitch;
  int32_t highestPitch;
  uint8_t initialPanning[32];
  uint8_t orders[256];
  const MxmInstrument* instruments[128];
  uint8_t instrumentSamples[128];  // sample headers of each instrument that lie in the image
  const uint8_t* patterns[256];
  const uint8_t* sampleData[2048];
  const uint8_t* imageEnd;  // one past the last byte of the module image
};

struct ChannelState {
  // Read by the mixer.
  uint8_t active;
  const void* sampleData;
  uint32_t readableValues;  // sample values from sampleData to the image end
  const void* rightData;    // a stereo voice's right channel (sampleData its left), else null
  uint32_t end;             // boundary in the current direction
  uint32_t otherBoundary;   // swapped with end at each turn of a ping-pong loop
  uint8_t type;             // sample type; kSampleBackwards = playing backwards
  uint32_t restartRequest;  // whole sample values, kNoRestart = none
  uint16_t step_6_10;       // source values per output frame; bit 0 always 0 unless exact
  uint32_t stepBelow_22;    // the step's next 22 fraction bits: 0 unless a rule gives exact pitch
  uint16_t mixVolume;       // 0..128 in normal use
  uint8_t mixPanning;       // 0 = left .. 255 = right
  int64_t position_32_32;   // signed 32-bit whole part, 32-bit fraction

  // The sequencer's.
  uint8_t channelVolume;
  uint8_t tickVolume;
  uint8_t channelPanning;
  uint8_t tickPanning;
  int32_t period;
  int32_t tickPeriod;
  uint8_t instrumentNumber;         // 1-based; 0 = none yet
  const MxmInstrument* instrument;  // last triggered with an instrument number
  int16_t pitchOffset;
  uint8_t keyOn;
  uint16_t fadeLevel;  // 0x8000 = full
  uint8_t autoVibratoPosition;
  uint8_t autoVibratoSweepCounter;
  uint32_t volumeEnvelopePoint;
  uint16_t volumeEnvelopeTick;
  uint32_t panningEnvelopePoint;
  uint16_t panningEnvelopeTick;
  uint8_t defaultVolume;
  uint8_t defaultPanning;
  uint8_t activeEffect;  // kNoEffect = none
  uint8_t volumeCommand;
  int32_t portamentoTarget;
  int32_t portamentoSpeed;
  uint8_t volumeSlideMemory;
  uint8_t globalVolumeSlideMemory;
  uint8_t volumeColumnSlideMemory;
  uint8_t panningSlideMemory;
  uint8_t fineVolumeUpMemory;
  uint8_t fineVolumeDownMemory;
  int32_t portamentoUpSpeed;
  int32_t portamentoDownSpeed;
  uint8_t finePortamentoUpMemory;
  uint8_t finePortamentoDownMemory;
  uint8_t extraFineUpMemory;
  uint8_t extraFineDownMemory;
  uint8_t vibratoSpeed;
  uint8_t vibratoPosition;
  uint8_t vibratoWaveform;
  uint8_t vibratoDepth;
  uint8_t tremoloSpeed;
  uint8_t tremoloPosition;
  uint8_t tremoloWaveform;
  uint8_t tremoloDepth;
  uint8_t patternLoopCount;
  uint8_t patternLoopRow;
  uint8_t arpeggioCounter;
  uint8_t arpeggioOffsets[3];
  uint8_t tickParameter;
  uint8_t retriggerCounter;
  uint8_t retriggerInterval;
  uint8_t retriggerVolumeChange;
  uint8_t lastNote;
  uint8_t sampleOffsetMemory;
  uint8_t glissando;
  uint8_t tremorCounter;
  uint8_t tremorCycle;
  uint8_t tremorOnLength;

  // Kept only under the trackers' rules (play_rules.h).
  uint8_t tremorSilent;        // tremor left the channel in its off phase
  uint8_t delayedInstrument;   // the instrument number of the entry a note delay plays later
  uint8_t portamentoTuning;    // the pitch offset came from a tone portamento's instrument
  uint8_t delayedNote;         // the rest of that entry, taken on the delay's tick
  uint8_t delayedVolume;       // (kRuleFt2NoteDelay): its note and whole volume byte
  // Where tone portamento moves the pitch value under kRuleFt2PortamentoTargetKept:
  // kPortamentoNone, kPortamentoFalling or kPortamentoRising.
  uint8_t portamentoDirection;
};

constexpr uint32_t kNoRestart = 0xFFFFFFFFu;
constexpr uint32_t kNoPendingOrder = 0xFFFFFFFFu;
constexpr uint8_t kNoEffect = 0xFF;
constexpr uint16_t kFullFade = 0x8000;
constexpr uint8_t kPortamentoNone = 0, kPortamentoFalling = 1, kPortamentoRising = 2;

struct PlayerState {
  uint8_t globalVolume;
  uint8_t tickCounter;
  uint8_t speed;
  uint8_t newRow;
  uint32_t currentRow;
  const uint8_t* rowRead;
  uint32_t patternRowCount;
  uint32_t currentOrder;
  uint32_t pendingOrder;  // kNoPendingOrder = none
  uint32_t pendingRow;
  uint8_t patternDelay;
  uint8_t cellNote;
  uint8_t cellInstrument;
  uint8_t cellVolume;
  uint8_t cellEffect;
  uint8_t cellParameter;
  uint8_t delayedTrigger;
  uint32_t tempo;
  uint8_t tonePortamento;
  uint8_t keyOff;
  PlayRules rules;  // the trackers' rules followed (play_rules.h); 0 after loadModule
  // Pattern flow under the rules: the row the next pattern starts at when this one ends by
  // itself; the pending order set by a pattern loop alone on the row being read; a loop's
  // jump back waiting for the end of that row, and its row.
  uint32_t leftoverBreakRow;
  uint8_t orderByLoop;
  uint8_t loopJump;
  uint32_t loopJumpRow;
  LoadedHeader header;
  ChannelState channels[32];
  int8_t waveTables[4][256];  // sine, ramp up, square, ramp down
  uint32_t framesToDeliver;
  uint32_t framesToNextTick_24_8;
  int64_t voiceIncrement_32_32;
  uint32_t chunkLength;
  int32_t* chunkOutput;
  uint32_t voiceFramesLeft;
  uint32_t leftGain;
  uint32_t rightGain;
  // Written by the main thread only: release on start, acquire at each render request.
  std::atomic<uint8_t> playing;
  // order << 32 | row, stored whenever a row is read, for progress displays on any thread.
  std::atomic<uint64_t> publishedPosition;
};
