// The player's effect codes and volume-column commands by name: the one list that the
// player, the module readers and the tests share.
#pragma once

#include <cstdint>

// Effect codes of a pattern entry. 0x24..0x33 are the extended commands (E0y..EFy in XM
// terms: code kEffectExtendedFirst + x), whose parameter is a single value 0..15. Codes
// not named here, and codes from kEffectCodes up, do nothing.
enum EffectCode : uint8_t {
  kEffectArpeggio = 0x00,  // parameter 0 = no effect
  kEffectPortamentoUp = 0x01,
  kEffectPortamentoDown = 0x02,
  kEffectTonePortamento = 0x03,
  kEffectVibrato = 0x04,
  kEffectTonePortamentoVolumeSlide = 0x05,
  kEffectVibratoVolumeSlide = 0x06,
  kEffectTremolo = 0x07,
  kEffectSetPanning = 0x08,
  kEffectSampleOffset = 0x09,
  kEffectVolumeSlide = 0x0A,
  kEffectPositionJump = 0x0B,
  kEffectSetVolume = 0x0C,
  kEffectPatternBreak = 0x0D,
  kEffectSpeedTempo = 0x0F,
  kEffectGlobalVolume = 0x10,
  kEffectGlobalVolumeSlide = 0x11,
  kEffectKeyOff = 0x14,  // at a tick; parameter 0 acts in note processing
  kEffectEnvelopePosition = 0x15,
  kEffectPanningSlide = 0x19,
  kEffectMultiRetrigger = 0x1B,
  kEffectMarkerS = 0x1C,  // markers: accepted, nothing audible
  kEffectTremor = 0x1D,
  kEffectMarkerW = 0x20,
  kEffectExtraFinePortamento = 0x21,
  kEffectExtendedFirst = 0x24,  // E0y; nothing of its own
  kEffectFinePortamentoUp = 0x25,
  kEffectFinePortamentoDown = 0x26,
  kEffectGlissando = 0x27,
  kEffectVibratoWaveform = 0x28,
  kEffectPatternLoop = 0x2A,
  kEffectTremoloWaveform = 0x2B,
  kEffectCoarsePanning = 0x2C,
  kEffectRetrigger = 0x2D,
  kEffectFineVolumeUp = 0x2E,
  kEffectFineVolumeDown = 0x2F,
  kEffectNoteCut = 0x30,
  kEffectNoteDelay = 0x31,
  kEffectPatternDelay = 0x32,
  kEffectMarkerEF = 0x33,
};
constexpr uint32_t kEffectCodes = 0x34;  // codes with a place in the command table

// Volume-column bytes: the command in the high nibble, its parameter y in the low one.
// 0x10..0x50 set the volume (byte - 0x10, 0x50..0x5F = 64).
enum VolumeByte : uint8_t {
  kVolumeSet = 0x10,
  kVolumeSlideDown = 0x60,
  kVolumeSlideUp = 0x70,
  kVolumeFineDown = 0x80,
  kVolumeFineUp = 0x90,
  kVolumeVibratoSpeed = 0xA0,
  kVolumeVibrato = 0xB0,
  kVolumeSetPanning = 0xC0,
  kVolumePanningLeft = 0xD0,
  kVolumePanningRight = 0xE0,
  kVolumeTonePortamento = 0xF0,
};

// True when an entry's note only sets the tone portamento's target (3xx, 5xy or a
// volume-column Fx) rather than starting the note.
constexpr bool isTonePortamento(uint8_t effect, uint8_t volume) {
  return effect == kEffectTonePortamento || effect == kEffectTonePortamentoVolumeSlide ||
         volume >= kVolumeTonePortamento;
}
