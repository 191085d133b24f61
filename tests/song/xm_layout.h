// XM files taken apart and laid out again the ways trackers in the wild write them: older
// versions, other header sizes, more than 16 samples to an instrument, ModPlug's packed and
// stereo samples. The parts are raw bytes, as the file stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct XmParts {
  std::vector<uint8_t> header;                 // fixed part, header and order table
  std::vector<std::vector<uint8_t>> patterns;  // 1.04 form: 9-byte header, packed cells
  struct Instrument {
    std::vector<uint8_t> header;  // as long as its size field says
    std::vector<std::vector<uint8_t>> sampleHeaders, data;
  };
  std::vector<Instrument> instruments;
};

// A version 1.04 file (as writeXm lays it out) in parts.
XmParts splitXm(const std::vector<uint8_t>& file);
// The parts laid out as `version` (0x0102..0x0104) orders them: 1.04 keeps each instrument's
// sample data behind it; older files put all instruments first and all sample data after
// the patterns, and 1.02 stores a pattern's row count less one in a byte.
std::vector<uint8_t> joinXm(const XmParts& parts, uint16_t version);

// Field helpers over raw parts.
uint32_t get32(const std::vector<uint8_t>& b, size_t at);
void set16(std::vector<uint8_t>& b, size_t at, uint32_t v);
void set32(std::vector<uint8_t>& b, size_t at, uint32_t v);

// Changes an instrument's header size (cutting or zero-padding the header) and the size of
// its sample headers (cutting or zero-padding each).
void resizeInstrumentHeaders(XmParts::Instrument& ins, uint32_t headerSize, uint32_t sampleHeaderSize);

// Replaces an 8-bit sample's delta-coded data with ModPlug's 4-bit packing (a table of 16
// steps, two step indices a byte); returns the values the packed data decodes to.
std::vector<int8_t> packSample(XmParts::Instrument& ins, size_t sample);

// Makes a sample stereo: the same values on the left and, offset by `rightOffset`, on the
// right (each channel delta-coded from 0; lengths and loop points count both channels).
void makeStereo(XmParts::Instrument& ins, size_t sample, int rightOffset);

// Moves the samples of every instrument into the first one (all of them `repeat` times over),
// the notes shared out among them in equal groups (note n plays sample (n - 1) x count / 96),
// and drops the other instruments.
void mergeInstruments(XmParts& parts, size_t repeat = 1);

// Seed and test files of the in-the-wild forms, from one 1.04 file: versions 1.02 and 1.03,
// other header sizes, a packed and a stereo sample, everything (five times over) in one instrument, and the
// file cut inside its last sample. Name and bytes.
std::vector<std::pair<const char*, std::vector<uint8_t>>> wildForms(const std::vector<uint8_t>& file);
