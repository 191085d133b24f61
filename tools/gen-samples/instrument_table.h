// The instruments of the synthesised sample area: data block, length, loop points and
// tuning, measured on the synthesiser's output by gen-samples --table; do not edit.
#pragma once

struct InstrumentEntry {
  const char* name;
  int dataBlock;      // index into the sample data offsets, in synthesis order
  int blockOffset;    // offset of the data from the sample data start (image 30,438)
  int length;         // values the sample plays
  bool looped;        // forward loop over loopStart..loopEnd
  int loopStart, loopEnd;
  int wrapJump;       // |value after loopEnd - value at loopStart| on the synthesised data
  double note49Hz;    // fundamental heard at note 49 with pitch offset 0 (0: unpitched)
  int pitchOffsetC4;  // pitch offset that makes note 49 sound C-4 (261.63 Hz)
  double snrDb;       // synthesised against designed values over the played length
};

constexpr InstrumentEntry kInstrumentTable[] = {
    {"bass", 0, 0, 84, true, 0, 84, 0, 99.46, 4286, 33.5},
    {"snare", 1, 576, 1576, false, 0, 1576, 0, 0.00, 0, 13.9},
    {"kick", 2, 2656, 2328, false, 0, 2328, 0, 0.00, 0, 23.0},
    {"bell", 3, 5472, 5166, false, 0, 5166, 0, 330.00, -1029, 19.8},
    {"openhat", 4, 11136, 1033, false, 0, 1033, 0, 0.00, 0, 14.4},
    {"closedhat", 5, 12672, 733, false, 0, 733, 0, 0.00, 0, 11.4},
    {"clap", 6, 13888, 1866, false, 0, 1866, 0, 0.00, 0, 11.9},
    {"lead", 7, 16256, 84, true, 0, 84, 0, 99.46, 4286, 28.5},
    {"pad", 8, 16832, 84, true, 0, 84, 1, 99.46, 4286, 28.0},
};
