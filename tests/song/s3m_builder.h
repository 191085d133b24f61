// Small S3M files written by the tests: a description of the module in, the file's bytes out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "song/s3m.h"

struct S3mSampleSpec {
  std::vector<int16_t> values;  // signed; 8-bit samples hold -128..127
  bool wide = false, stereo = false, loop = false;
  std::vector<int16_t> right;  // stereo: the right channel's values (default: half the left's)
  uint32_t loopStart = 0, loopEnd = 0;
  uint8_t volume = 64;
  uint32_t c2spd = 8363;
  uint8_t type = 1;    // 0 = empty slot, 2 = AdLib
  bool adpcm = false;  // 8-bit mono values stored as ModPlug's ADPCM (packing 4), signed
};

struct S3mSpec {
  uint8_t speed = 6, tempo = 125, globalVolume = 64, master = 0xC0;  // stereo, master volume 64
  uint16_t flags = 0, version = 0x1320, format = 2;                  // format 2: unsigned samples
  uint8_t channelSettings[32];  // default: channels 0..3 as L1 R1 L2 R2, the rest unused
  bool panningTable = false;
  uint8_t panning[32] = {};  // with panningTable: 0x20 | pan (0..15)
  std::vector<uint8_t> orders;
  std::vector<S3mSampleSpec> samples;
  std::vector<std::vector<S3mCell>> patterns;  // 64 rows x 32 channels each
  S3mSpec();
  // The cell of a pattern (made on first use, with the patterns before it).
  S3mCell& at(uint32_t pattern, uint32_t row, uint32_t channel);
};

// S3M note byte of octave and semitone (C-4 = s3mNote(4, 0)).
uint8_t s3mNote(uint32_t octave, uint32_t semitone);
uint8_t s3mCommand(char letter);

// A looping 8-bit sawtooth of `length` values, a looping sine of one period (8-bit, or 16-bit
// when the amplitude says so; the caller sets `wide`), and a decaying one-shot noise burst.
S3mSampleSpec s3mSaw(uint32_t length);
S3mSampleSpec s3mSine(uint32_t length, int32_t amplitude);
S3mSampleSpec s3mBurst(uint32_t length);

// A song over four channels and three orders (a marker between them) that uses Scream
// Tracker's effects: slides and their fine forms with the shared memory, tone portamento,
// vibrato, tremor, arpeggio, offset, retrigger, tremolo, the S commands, tempo, global
// volume and panning. Samples: an 8-bit and a 16-bit looping sine, a noise burst.
S3mSpec s3mEffectsSpec();

std::vector<uint8_t> writeS3mFile(const S3mSpec& spec);
