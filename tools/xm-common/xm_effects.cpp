// Effect codes, auto-vibrato types and tuning between XM and the player.
#include "tools/xm-common/xm_file.h"

namespace {
constexpr uint8_t kXmExtended = 0x0E;
constexpr uint8_t kFirstExtended = 0x24;  // the player's code of E0y; Exy is 0x24 + x
}  // namespace

bool xmEffectOf(uint8_t effect, uint8_t parameter, uint8_t& xmEffect, uint8_t& xmParameter) {
    if (!effectActs(effect)) return false;
    if (effect >= kFirstExtended) {
        xmEffect = kXmExtended;
        xmParameter = static_cast<uint8_t>((effect - kFirstExtended) << 4 | (parameter & 15));
    } else {
        xmEffect = effect;
        xmParameter = parameter;
    }
    return true;
}

bool songEffectOf(uint8_t xmEffect, uint8_t xmParameter, uint8_t& effect, uint8_t& parameter) {
    if (xmEffect == kXmExtended) {
        effect = static_cast<uint8_t>(kFirstExtended + (xmParameter >> 4));
        parameter = xmParameter & 15;
    } else {
        effect = xmEffect;
        parameter = xmParameter;
    }
    return effectActs(effect);
}

uint8_t waveTableOfXmVibrato(uint8_t xmType) {
    static constexpr uint8_t kTable[4] = {0, 2, 3, 1};
    return kTable[xmType & 3];
}
uint8_t xmVibratoOfWaveTable(uint8_t table) {
    static constexpr uint8_t kXm[4] = {0, 3, 1, 2};
    return kXm[table & 3];
}

void xmTuningOf(int16_t pitchOffset, int8_t& relativeNote, int8_t& fineTune) {
    int32_t rel = (pitchOffset + 128) >> 8;
    if (rel > 127) rel = 127;
    const int32_t fine = pitchOffset - rel * 256;  // -128..127 unless rel was limited
    int32_t half = fine >> 1;                       // floor
    if ((fine & 1) && (half & 1)) ++half;           // a tie goes to the even neighbour
    if (half > 127) half = 127;
    relativeNote = static_cast<int8_t>(rel);
    fineTune = static_cast<int8_t>(half);
}

int16_t pitchOffsetOf(int8_t relativeNote, int8_t fineTune) {
    return static_cast<int16_t>(relativeNote * 256 + fineTune * 2);
}
