// The song, section by section: an A-minor theme over a groove that follows the scenes,
// with hits placed on the show's event times.
#include "tools/gen-music/score.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "player/effect_codes.h"
#include "tools/gen-music/module_instruments.h"

const int kTitleEvents[41] = {
    17951, 18889, 21460, 21997, 22120, 23052, 24011, 24558, 24668, 24889, 24987, 25611, 26556, 27066,
    27195, 28137, 29119, 29339, 29444, 29610, 29744, 30726, 31725, 32266, 32403, 33244, 34245, 34771,
    34898, 35220, 35799, 36772, 37332, 37456, 38403, 39355, 39591, 39681, 39874, 39976, 41020};
const int kTileEvents[60] = {
    81946, 82880, 83410, 83554, 84511, 85438, 85950, 86075, 86299, 86399, 87046, 87990,
    88535, 88649, 89617, 90558, 90757, 90872, 91071, 91197, 92159, 92606, 93123, 93659,
    93775, 94735, 95717, 96254, 96382, 97284, 98238, 98755, 98890, 99848, 100815, 101029,
    101149, 101337, 101459, 102409, 103338, 103829, 103955, 105005, 105926, 106452, 106608, 106792,
    106889, 107542, 108462, 109028, 109149, 110065, 111025, 111247, 111359, 111555, 111665, 112700};

namespace {

// Channels.
enum {
  cKick, cSnare, cHat, cOpenHat, cBass, cPad0, cPad1, cPad2, cLead, cEcho, cArp, cBell,
  cHitL, cHitR, cHitC, cPulse, cFx, cCtl0, cCtl1, cCtl2, kChannels
};

// Sections, in song order.
enum { sIntro, sTitles, sGroove, sBreak, sTiles, sSwing, sGreets, sCredits, sClosing, sOutro };

const std::vector<SongSection> kSections = {
    {"intro", -300, 20000, 126, 8, 2},      {"titles", 20000, 40940, 125, 12, 2},
    {"groove", 40940, 66000, 125, 12, 2},   {"breakdown", 66000, 82000, 100, 10, 1},
    {"tiles", 82000, 113000, 125, 12, 2},   {"swing", 113000, 128120, 125, 12, 1},
    {"greetings", 128120, 179200, 125, 12, 4}, {"credits", 179200, 186000, 125, 12, 1},
    {"closing", 186000, 193060, 125, 12, 1}, {"outro", 193060, 239140, 125, 12, 3},
};

// Note numbers: C-4 is 49.
enum { C = 0, Cs, D, Ds, E, F, Fs, G, Gs, A, As, B };
constexpr int N(int semitone, int octave) { return octave * 12 + semitone + 1; }
constexpr int kDrum = N(C, 4);  // drums at their natural rate
constexpr int kHat = N(C, 5);   // hats an octave up: brighter and tighter
constexpr int kKeyOff = 97;

struct Chord {
  int root;      // bass note
  int tones[3];  // pad voicing
  int arp;       // arpeggio parameter: semitones above the lowest pad tone
};
const Chord kAm{N(A, 2), {N(A, 3), N(C, 4), N(E, 4)}, 0x37};
const Chord kF{N(F, 2), {N(F, 3), N(A, 3), N(C, 4)}, 0x47};
const Chord kC{N(C, 3), {N(G, 3), N(C, 4), N(E, 4)}, 0x59};
const Chord kG{N(G, 2), {N(G, 3), N(B, 3), N(D, 4)}, 0x47};
const Chord kE{N(E, 2), {N(Gs, 3), N(B, 3), N(E, 4)}, 0x38};
const Chord kDm{N(D, 3), {N(F, 3), N(A, 3), N(D, 4)}, 0x37};
const Chord kEm{N(E, 2), {N(G, 3), N(B, 3), N(E, 4)}, 0x37};

const std::vector<Chord> kVerse = {kAm, kF, kC, kG, kAm, kF, kG, kE};
const std::vector<Chord> kBridge = {kF, kG, kEm, kAm, kF, kG, kE, kE};
const std::vector<Chord> kTilesProg = {kAm, kEm, kF, kG, kAm, kEm, kF, kE};

// One melody note: start row within a phrase, note, length in rows.
struct MelodyNote {
  int row, note, length;
};
// The theme over eight bars of the verse (eight rows a bar).
const std::vector<MelodyNote> kTheme = {
    {0, N(E, 5), 3},  {3, N(D, 5), 1},  {4, N(C, 5), 2},  {6, N(B, 4), 2},
    {8, N(A, 4), 4},  {12, N(C, 5), 2}, {14, N(A, 4), 2},
    {16, N(G, 4), 3}, {19, N(E, 4), 1}, {20, N(G, 4), 2}, {22, N(C, 5), 2},
    {24, N(B, 4), 6}, {30, N(D, 5), 2},
    {32, N(E, 5), 2}, {34, N(A, 5), 2}, {36, N(G, 5), 2}, {38, N(E, 5), 2},
    {40, N(F, 5), 3}, {43, N(E, 5), 1}, {44, N(D, 5), 2}, {46, N(C, 5), 2},
    {48, N(D, 5), 3}, {51, N(B, 4), 1}, {52, N(G, 4), 2}, {54, N(B, 4), 2},
    {56, N(Gs, 4), 4}, {60, N(B, 4), 2}, {62, N(E, 5), 2},
};
// An answer over the bridge, with glides.
const std::vector<MelodyNote> kAnswer = {
    {0, N(A, 4), 2},  {2, N(C, 5), 2},  {4, N(F, 5), 4},
    {8, N(G, 5), 3},  {11, N(F, 5), 1}, {12, N(D, 5), 4},
    {16, N(E, 5), 2}, {18, N(G, 5), 2}, {20, N(B, 5), 4},
    {24, N(A, 5), 8},
    {32, N(A, 4), 2}, {34, N(C, 5), 2}, {36, N(F, 5), 4},
    {40, N(G, 5), 3}, {43, N(A, 5), 1}, {44, N(B, 5), 4},
    {48, N(Gs, 5), 6}, {54, N(E, 5), 2},
    {56, N(B, 4), 8},
};

// Volumes below are written for balance; the whole song is lifted by this much.
constexpr double kLevel = 1.4;

BuilderCell Note(int note, int instrument, int volume = -1) {
  BuilderCell c;
  c.note = note;
  c.instrument = instrument;
  if (volume >= 0) c.volume = 0x10 + std::min(64, int(volume * kLevel + 0.5));
  return c;
}
BuilderCell Effect(int code, int param) {
  BuilderCell c;
  c.effect = code;
  c.param = param;
  return c;
}
BuilderCell With(BuilderCell c, int code, int param) {
  c.effect = code;
  c.param = param;
  return c;
}

class Composer {
 public:
  explicit Composer(SongLayout& layout) : L(layout) {}

  // A cell on a section's row (plus `sub` ticks, which become a note delay).
  void At(int s, int row, int ch, BuilderCell c, int sub = 0) {
    if (row < 0 || row >= L.SectionRows(s)) return;
    if (!L.Put(L.SectionTick(s, row, sub), ch, c)) Fail(s, row, ch);
  }
  // A hit heard at a DemoTime, on the first free channel of the pool.
  void Hit(int demoMs, const std::vector<int>& pool, BuilderCell c) {
    const int64_t t = L.TickForDemoTime(demoMs);
    if (!L.PutAny(t, pool, c)) error += "no free channel for the hit at " + std::to_string(demoMs) + "; ";
  }

  // Section-wide parts.
  void Control() {
    for (int s = 0; s < int(kSections.size()); ++s) {
      At(s, 0, cCtl0, Effect(kEffectSpeedTempo, kSections[s].tempo));
      At(s, 0, cCtl1, Effect(kEffectSpeedTempo, kSections[s].speed));
      const int rows = L.SectionRows(s);
      const int last = rows - 1;
      // The last row may be shorter or longer than the others, to end on the boundary.
      const int64_t lastLength = (s + 1 < int(kSections.size()) ? L.SectionTick(s + 1, 0) : L.TotalTicks()) -
                                 L.SectionTick(s, last);
      if (lastLength != kSections[s].speed) At(s, last, cCtl1, Effect(kEffectSpeedTempo, int(lastLength)));
      // A section ending inside a pattern breaks to the next order.
      if (rows % kRowsPerPattern) At(s, last, cCtl0, Effect(kEffectPatternBreak, 0));
    }
  }

  void Chords(int s, int firstRow, const std::vector<Chord>& prog, int rowsPerChord, int volume,
              int bars = -1) {
    const int count = bars < 0 ? int(prog.size()) : bars;
    for (int i = 0; i < count; ++i) {
      const Chord& ch = prog[size_t(i) % prog.size()];
      const int row = firstRow + i * rowsPerChord;
      for (int v = 0; v < 3; ++v) At(s, row, cPad0 + v, Note(ch.tones[v], kPad, volume));
    }
  }

  // Eighth-note bass figure per bar: root, root, octave, root, root, octave, fifth, octave.
  // With `staccato` the off-beat notes are cut short (note cut on tick 7).
  void DrivingBass(int s, int firstRow, const std::vector<Chord>& prog, int bars, int volume,
                   bool staccato = false) {
    static const int kFigure[8] = {0, 0, 12, 0, 0, 12, 7, 12};
    for (int b = 0; b < bars; ++b) {
      const int root = prog[size_t(b) % prog.size()].root;
      for (int r = 0; r < 8; ++r) {
        BuilderCell c = Note(root + kFigure[r], r == 0 ? kBass : 0, r == 0 ? volume : -1);
        if (staccato && r % 2 == 1) c = With(c, 0x30, 7);
        At(s, firstRow + b * 8 + r, cBass, c);
      }
    }
  }
  // A sparser, syncopated bass: notes on rows 0, 3, 4 and 6 of each bar.
  void LightBass(int s, int firstRow, const std::vector<Chord>& prog, int bars, int volume) {
    static const int kRows[4] = {0, 3, 4, 6};
    static const int kStep[4] = {0, 0, 12, 7};
    for (int b = 0; b < bars; ++b) {
      const int root = prog[size_t(b) % prog.size()].root;
      for (int k = 0; k < 4; ++k)
        At(s, firstRow + b * 8 + kRows[k], cBass, Note(root + kStep[k], kBass, k == 0 ? volume : volume - 8));
    }
  }

  // Drums per bar of eight rows; `mask` picks the parts.
  enum { kFourFloor = 1, kHalfTime = 2, kBackbeat = 4, kClapBeat = 8, kOffHats = 16, kAllHats = 32, kOpen = 64 };
  void Drums(int s, int firstRow, int bars, int mask, int hatVolume = 20) {
    for (int b = 0; b < bars; ++b) {
      const int r0 = firstRow + b * 8;
      for (int r = 0; r < 8; ++r) {
        const int row = r0 + r;
        if ((mask & kFourFloor) && r % 2 == 0) At(s, row, cKick, Note(kDrum, kKick));
        if ((mask & kHalfTime) && (r == 0 || r == 5)) At(s, row, cKick, Note(kDrum, kKick));
        if ((mask & kBackbeat) && (r == 2 || r == 6)) At(s, row, cSnare, Note(kDrum, kSnare));
        if ((mask & kClapBeat) && (r == 2 || r == 6)) At(s, row, cSnare, Note(kDrum, kClap, 44));
        if ((mask & kOffHats) && r % 2 == 1) At(s, row, cHat, Note(kHat, kClosedHat, hatVolume));
        if ((mask & kAllHats)) At(s, row, cHat, Note(kHat, kClosedHat, r % 2 ? hatVolume : hatVolume - 8));
        if ((mask & kOpen) && r == 7 && b % 2 == 1) At(s, row, cOpenHat, Note(kHat, kOpenHat));
      }
    }
  }

  // A melody on the lead channel: long notes get vibrato after their first rows, and an
  // echo follows three ticks late at a lower volume when `echo` is set.
  void Melody(int s, int firstRow, const std::vector<MelodyNote>& m, int transpose, int volume,
              bool echo, bool glide = false) {
    for (size_t i = 0; i < m.size(); ++i) {
      const MelodyNote& n = m[i];
      const int row = firstRow + n.row;
      BuilderCell c = Note(n.note + transpose, kLead, volume);
      // Glides into notes that follow closely on a step.
      if (glide && i > 0 && m[i - 1].row + m[i - 1].length == n.row && n.length >= 2) c = With(c, 0x03, 0x0C);
      At(s, row, cLead, c);
      for (int r = 2; r < n.length; ++r) At(s, row + r, cLead, Effect(kEffectVibrato, 0x46));
      if (echo) At(s, row, cEcho, Note(n.note + transpose, kLead, volume / 2), 3);
    }
  }

  // Ends held notes on the melodic channels at a section's last row.
  void Release(int s, std::initializer_list<int> channels) {
    for (int ch : channels) At(s, L.SectionRows(s) - 1, ch, Note(kKeyOff, 0));
  }

  // The whole song.
  void Compose(bool withHits) {
    Control();
    Intro();
    Titles();
    Groove();
    Breakdown();
    Tiles();
    Swing();
    Greetings();
    Credits();
    Closing();
    Outro();
    if (withHits) Hits();
  }

  std::string error;

 private:
  void Fail(int s, int row, int ch) {
    error += std::string(kSections[size_t(s)].name) + " row " + std::to_string(row) + " channel " +
             std::to_string(ch) + " taken; ";
  }

  void Intro() {
    const int s = sIntro;
    // Fade in from silence; spread the voices across the stereo field.
    At(s, 0, cCtl2, Effect(kEffectGlobalVolume, 0));
    for (int r = 1; r <= 9; ++r) At(s, r, cCtl2, Effect(kEffectGlobalVolumeSlide, 0x10));
    const int pans[][2] = {{cHitL, 56}, {cHitR, 200}, {cHat, 150}, {cOpenHat, 104}, {cPad0, 72},
                           {cPad2, 184}, {cArp, 96}, {cBell, 164}, {cEcho, 208}, {cFx, 128}};
    for (auto [ch, pan] : pans) At(s, 1, ch, Effect(kEffectSetPanning, pan));
    // Slow chords, one every four pulses.
    Chords(s, 0, {kAm, kF, kC, kG}, 32, 26);
    At(s, 32, cBass, Note(kF.root, kBass, 30));
    At(s, 64, cBass, Note(kC.root, kBass, 34));
    At(s, 96, cBass, Note(kG.root, kBass, 38));
    // Light hats once the bass is in.
    for (int r = 64; r < 124; r += 4) At(s, r, cHat, Note(kHat, kClosedHat, 12 + (r - 64) / 6));
    // A snare roll into the titles: retriggered twice a row, then four times.
    for (int r = 112; r < L.SectionRows(s) - 1; ++r)
      At(s, r, cSnare, With(Note(kDrum, kSnare, 18 + (r - 112) * 3), 0x2D, r < 120 ? 4 : 2));
  }

  void Titles() {
    const int s = sTitles;
    const int rows = L.SectionRows(s);  // 88
    const int bars = (rows + 7) / 8;
    At(s, 0, cFx, Note(kHat, kOpenHat, 40));
    Chords(s, 0, kVerse, 8, 24, bars);
    Drums(s, 0, bars, kHalfTime | kOffHats | kOpen, 20);
    LightBass(s, 0, kVerse, bars, 40);
    // The theme enters as the strips start flashing.
    Melody(s, 48, std::vector<MelodyNote>(kTheme.begin(), kTheme.begin() + 14), 0, 26, true);
  }

  void Groove() {
    const int s = sGroove;
    const int rows = L.SectionRows(s);  // 105
    const int bars = (rows + 7) / 8;
    // No crash at the start: the last title hit, 80 ms in, marks the change.
    Chords(s, 0, kVerse, 8, 22, bars);
    Drums(s, 0, bars, kFourFloor | kBackbeat | kOffHats | kOpen, 22);
    DrivingBass(s, 0, kVerse, bars, 40);
    Melody(s, 0, kTheme, 0, 36, true);
    // Chip arpeggios over the second half.
    for (int r = 64; r < rows - 1; ++r) {
      const Chord& ch = kVerse[size_t(r / 8) % kVerse.size()];
      if (r % 8 == 0)
        At(s, r, cArp, With(Note(ch.tones[0] + 12, kLead, 20), 0x00, ch.arp));
      else
        At(s, r, cArp, Effect(kEffectArpeggio, ch.arp));
    }
    Melody(s, 72, std::vector<MelodyNote>(kAnswer.begin(), kAnswer.begin() + 10), 0, 32, false, true);
    // The picture turns dark at 42,820 ms: an accent there.
    Hit(42820, {cHitC}, Note(N(A, 5), kBell, 44));
    Release(s, {cLead, cEcho, cArp});
  }

  void Breakdown() {
    const int s = sBreak;  // 64 rows of 250 ms
    const std::vector<Chord> prog = {kAm, kF, kDm, kE};
    Chords(s, 0, prog, 16, 30);
    // As the mesh collapses onto the centre (66,000 to 70,678 ms) the bass dives with it for four seconds.
    At(s, 0, cBass, With(Note(kAm.root + 12, kBass, 40), 0x02, 0x01));
    for (int r = 1; r < 16; ++r) At(s, r, cBass, Effect(kEffectPortamentoDown, 0x00));
    for (int i = 1; i < 4; ++i) At(s, i * 16, cBass, With(Note(prog[size_t(i)].root, kBass, 34), 0x0A, 0x01));
    // Bell arpeggios up and down the chord.
    for (int r = 0; r < 64; r += 2) {
      const Chord& ch = prog[size_t(r / 16)];
      static const int kWalk[8] = {0, 1, 2, 3, 2, 1, 0, 1};
      const int k = kWalk[(r / 2) % 8];
      const int note = k < 3 ? ch.tones[k] + 12 : ch.tones[0] + 24;
      At(s, r, cBell, Note(note, kBell, 34 + (r % 16 == 0 ? 10 : 0)));
    }
    // The build: a snare roll swelling over the last four seconds, then the tiles.
    for (int r = 48; r < 63; ++r)
      At(s, r, cSnare, With(Note(kDrum, kSnare, 12 + (r - 48) * 2), 0x2D, r < 56 ? 5 : (r < 60 ? 3 : 2)));
    for (int r = 56; r < 63; ++r) At(s, r, cKick, Note(kDrum, kKick, 20 + (r - 56) * 5));
  }

  void Tiles() {
    const int s = sTiles;  // 128 rows
    At(s, 0, cFx, Note(kHat, kOpenHat, 50));
    Chords(s, 0, kTilesProg, 8, 22, 16);
    // The tile hits carry the high end here: kick only, and it drops out as the bump fades.
    Drums(s, 0, 14, kFourFloor, 20);
    DrivingBass(s, 0, kTilesProg, 16, 38, true);
    for (int r = 0; r < 127; ++r) {
      const Chord& ch = kTilesProg[size_t(r / 8) % kTilesProg.size()];
      if (r % 8 == 0)
        At(s, r, cArp, With(Note(ch.tones[0] + 12, kLead, 16), 0x00, ch.arp));
      else if (r % 8 != 7)
        At(s, r, cArp, Effect(kEffectArpeggio, ch.arp));
    }
    Melody(s, 64, kTheme, 0, 26, true);
    Release(s, {cLead, cEcho, cArp});
  }

  void Swing() {
    const int s = sSwing;  // 63 rows
    At(s, 0, cFx, Note(kHat, kOpenHat, 52));
    Chords(s, 0, kVerse, 8, 22);
    Drums(s, 0, 8, kFourFloor | kClapBeat | kAllHats | kOpen, 22);
    // Bass gliding from root to root.
    for (int b = 0; b < 8; ++b) {
      const int root = kVerse[size_t(b)].root;
      At(s, b * 8, cBass, With(Note(root, kBass, 42), 0x03, 0x10));
      At(s, b * 8 + 3, cBass, Note(root + 12, kBass));
      At(s, b * 8 + 4, cBass, Note(root, kBass));
      At(s, b * 8 + 6, cBass, Note(root + 7, kBass));
    }
    // The twisted mesh fades in from 123,000 ms: the lead with it.
    Melody(s, 42, std::vector<MelodyNote>(kTheme.begin(), kTheme.begin() + 8), 0, 34, true);
  }

  void Greetings() {
    const int s = sGreets;  // 213 rows
    const int rows = L.SectionRows(s);
    At(s, 0, cFx, Note(kHat, kOpenHat, 52));
    Chords(s, 0, kVerse, 8, 22, 16);
    Chords(s, 128, kBridge, 8, 22, 8);
    Chords(s, 192, {kAm, kF, kAm}, 8, 24, 3);
    Drums(s, 0, 16, kFourFloor | kBackbeat | kOffHats | kOpen, 22);
    Drums(s, 128, 8, kFourFloor | kClapBeat | kAllHats | kOpen, 20);
    DrivingBass(s, 0, kVerse, 16, 40);
    DrivingBass(s, 128, kBridge, 8, 40);
    LightBass(s, 192, {kAm, kF, kAm}, 3, 34);
    Melody(s, 0, kTheme, 0, 36, true);
    Melody(s, 64, kTheme, 12, 30, true);
    Melody(s, 128, kAnswer, 0, 36, true, true);
    // The twisted mesh sinks after 174,000 ms: a last soft phrase over the chords.
    Melody(s, 192, std::vector<MelodyNote>(kTheme.begin(), kTheme.begin() + 7), 0, 28, false);
    At(s, rows - 1, cLead, Note(kKeyOff, 0));
    // The three big sprites cross the centre: a swell of bell and open hat.
    for (int t : {140000, 155000, 170000}) {
      Hit(t, {cBell}, Note(N(E, 6), kBell, 44));
      Hit(t, {cHitC}, Note(kHat, kOpenHat, 56));
    }
  }

  void Credits() {
    const int s = sCredits;  // 29 rows
    Chords(s, 0, {kAm, kF, kC, kG}, 8, 26);
    At(s, 0, cBass, Note(kAm.root, kBass, 30));
    At(s, 16, cBass, Note(kC.root, kBass, 28));
    const int bell[] = {N(E, 5), N(C, 5), N(A, 4), N(C, 5), N(G, 4), N(E, 5), N(D, 5)};
    for (int i = 0; i < 7; ++i) At(s, i * 4, cBell, Note(bell[i], kBell, 30));
  }

  void Closing() {
    const int s = sClosing;  // 30 rows: the theme's last two bars, resolved
    const std::vector<MelodyNote> phrase = {
        {0, N(D, 5), 3}, {3, N(B, 4), 1}, {4, N(G, 4), 2}, {6, N(B, 4), 2},
        {8, N(Gs, 4), 4}, {12, N(B, 4), 2}, {14, N(E, 5), 2}, {16, N(A, 4), 13}};
    Melody(s, 0, phrase, 0, 38, true);
    Chords(s, 0, {kG, kE, kAm}, 8, 26);
    At(s, 0, cBass, Note(kG.root, kBass, 34));
    At(s, 8, cBass, Note(kE.root, kBass, 34));
    At(s, 16, cBass, Note(kAm.root, kBass, 38));
    At(s, 16, cKick, Note(kDrum, kKick, 44));
    At(s, 16, cBell, Note(N(A, 5), kBell, 40));
    At(s, 16, cFx, Note(kHat, kOpenHat, 36));
    At(s, 29, cLead, Note(kKeyOff, 0));
  }

  void Outro() {
    const int s = sOutro;  // 192 rows under the black screen, then the song starts over
    const std::vector<Chord> prog = {kAm, kF, kC, kG, kAm, kF, kE, kAm, kDm, kAm, kF, kE};
    Chords(s, 0, prog, 16, 24);
    for (int i = 0; i < 12; ++i) At(s, i * 16, cBass, Note(prog[size_t(i)].root, kBass, 26));
    for (int r = 4; r < 192; r += 8) {
      const Chord& ch = prog[size_t(r / 16)];
      At(s, r, cBell, Note(ch.tones[(r / 8) % 3] + 12, kBell, 22));
    }
    for (int r = 180; r < 191; ++r) At(s, r, cCtl2, Effect(kEffectGlobalVolumeSlide, 0x01));
    At(s, 191, cLead, Note(kKeyOff, 0));
  }

  // The percussive hits the pictures flash on.
  void Hits() {
    // A bright closed hat doubles every hit, so its start cuts through the groove.
    for (int e = 0; e < 41; ++e) {  // title strips: alternate sides
      Hit(kTitleEvents[e], e % 2 ? std::vector<int>{cHitL, cHitC} : std::vector<int>{cHitR, cHitC},
          Note(kDrum, kClap, 62));
      Hit(kTitleEvents[e], {cFx, cPulse, cHitC}, Note(N(C, 6), kClosedHat, 44));
    }
    for (int e = 0; e < 60; ++e) {  // tiles hop clockwise from the top left
      const int corner = e % 4;
      const bool left = corner == 0 || corner == 3;
      Hit(kTileEvents[e], left ? std::vector<int>{cHitL, cHitC} : std::vector<int>{cHitR, cHitC},
          Note(kDrum, kSnare, 60));
      Hit(kTileEvents[e], {cFx, cPulse, cHitC}, Note(N(C, 6), kClosedHat, 44));
    }
    for (int t = kPulseFirst, k = 0; t < kPulseEnd; t += kPulseStep, ++k) {  // the swarm's beat
      static const int kBellLine[16] = {N(A, 4), N(A, 4), N(E, 5), N(A, 4), N(F, 4), N(A, 4), N(C, 5), N(A, 4),
                                        N(G, 4), N(C, 5), N(E, 5), N(C, 5), N(G, 4), N(B, 4), N(D, 5), N(G, 4)};
      Hit(t, {cPulse}, Note(kDrum, kKick, 40 + k));
      Hit(t, {cBell}, Note(kBellLine[k], kBell, 24 + k));
    }
  }

  SongLayout& L;
};

}  // namespace

const int kSectionStarts[9] = {20000, 40940, 66000, 82000, 113000, 128120, 179200, 186000, 193060};

SongLayout ShowSongLayout() { return SongLayout(kSections, kChannels); }

std::string ComposeSong(ModuleSpec& spec, bool withHits) {
  SongLayout layout = ShowSongLayout();
  if (!layout.Error().empty()) return layout.Error();
  Composer composer(layout);
  composer.Compose(withHits);
  if (!composer.error.empty()) return composer.error;
  spec.channelCount = kChannels;
  spec.patterns = layout.Patterns();
  spec.orders.clear();
  for (int o = 0; o < layout.OrderCount(); ++o) spec.orders.push_back(uint8_t(o));
  // Three more patterns that no order plays hold the padding.
  BuilderPattern spare;
  spare.cells.assign(kRowsPerPattern, std::vector<BuilderCell>(kChannels));
  for (int k = 0; k < 3; ++k) {
    spec.paddingPatterns.push_back(int(spec.patterns.size()));
    spec.patterns.push_back(spare);
  }
  return {};
}
