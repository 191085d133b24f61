// S3M file to song: header, channel settings, samples and packed patterns, every read
// checked against the file's end. The effects are converted in s3m_convert.cpp.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/mxm_format.h"
#include "tools/xm-common/file_bytes.h"
#include "tools/xm-common/s3m_convert.h"
#include "tools/xm-common/s3m_file.h"

namespace {

constexpr size_t kHeaderBytes = 0x60;
constexpr size_t kSampleHeaderBytes = 0x50;
constexpr uint8_t kPanningTableMarker = 252;
constexpr uint32_t kMaxSampleValues = uint32_t{1} << 24;  // far above any tracker's limit
constexpr double kReferenceRate = 8363;                  // C2SPD of a sample tuned to C-4
// Scream Tracker's default pannings of its left and right channels (0..15 of its scale).
constexpr uint8_t kLeftPanning = 3 * 17, kRightPanning = 12 * 17;
// Amiga limits (header flag 0x10): periods of Amiga C-1 and B-3, in the player's units.
constexpr int32_t kAmigaLowestPeriod = 113 * 16, kAmigaHighestPeriod = 856 * 16;


// What a file that ends early lost; said once, in one line.
struct Shortfall {
    uint32_t samples = 0, patterns = 0;
    void say(Warnings& w, size_t size) const {
        if (samples == 0 && patterns == 0) return;
        w.add(formatLine("the file ends early (%zu bytes): %u sample(s) and %u pattern(s) are incomplete; what is "
                         "missing plays as silence",
                         size, samples, patterns));
    }
};

// In 1/128 semitones (0.8 cent) and doubled, so that an XM fine tune holds it exactly.
int16_t pitchOffsetOfRate(uint32_t c2spd) {
    if (c2spd == 0) c2spd = static_cast<uint32_t>(kReferenceRate);
    const double semitones128 = 1536.0 * std::log2(c2spd / kReferenceRate);
    return static_cast<int16_t>(2 * std::clamp(std::nearbyint(semitones128), -16384.0, 16383.0));
}

// One S3M sample (a one-sample instrument). An empty slot, an AdLib instrument or packed
// data keeps a sample of no values, so that its notes are silent as they are in the tracker.
// `budget`: the bytes of sample data the player's image still has room for.
std::string readSample(const Bytes& f, size_t at, bool unsignedData, SongInstrument& ins, uint8_t& volume, Warnings& w,
                       Shortfall& shortfall, size_t& budget) {
    ins = SongInstrument{};
    ins.volume.value[0] = 64;
    ins.panning.value[0] = 32;
    ins.samples.resize(1);
    SongSample& s = ins.samples[0];
    volume = 0;
    if (!f.has(at, kSampleHeaderBytes)) {
        ++shortfall.samples;
        return {};
    }
    const uint8_t type = f.u8(at);
    s.volume = volume = std::min<uint8_t>(f.u8(at + 0x1C), 64);
    if (type >= 2) {
        w.add("AdLib (FM) instruments are not played");
        return {};
    }
    if (type != 1) return {};
    const uint8_t flags = f.u8(at + 0x1F);
    if (f.u8(at + 0x1E) != 0) {
        w.add("packed (ADPCM) sample data is not supported; those samples are silent");
        return {};
    }
    const size_t data = (size_t{f.u8(at + 0x0D)} << 16 | f.u16(at + 0x0E)) * 16;
    uint32_t length = std::min(f.u32(at + 0x10), kMaxSampleValues);
    const uint32_t loopStart = f.u32(at + 0x14), loopEnd = std::min(f.u32(at + 0x18), length);
    const bool wide = flags & 4, stereo = flags & 2;
    s.pitchOffset = pitchOffsetOfRate(f.u32(at + 0x20));
    s.type = wide ? kSample16Bit : 0;
    if ((flags & 1) && loopStart < loopEnd) {
        s.type |= kSampleLoop;
        s.loopStart = loopStart;
        s.end = loopEnd;
    } else {
        s.end = length;
    }
    // Stereo data holds the left channel's values, then the right's: mixed to mono.
    const size_t valueBytes = wide ? 2 : 1, channelBytes = size_t{length} * valueBytes;
    const size_t stored = f.has(data, 0) ? f.size - data : 0;
    if (stored < channelBytes * (stereo ? 2 : 1)) ++shortfall.samples;
    // Values past the loop end are never played; only the two that interpolation reads stay.
    const uint32_t kept = std::min<uint32_t>(length, s.end + 2);
    if (size_t{kept} * valueBytes > budget) return "the samples need more room than the player's 16 MiB module image";
    budget -= size_t{kept} * valueBytes;
    s.values.assign(kept, 0);
    const int32_t bias = unsignedData ? (wide ? 32768 : 128) : 0;
    auto value = [&](size_t i) -> int32_t {
        if (i * valueBytes + valueBytes > stored) return 0;  // missing: silence
        const size_t p = data + i * valueBytes;
        return wide ? (unsignedData ? int32_t{f.u16(p)} : int32_t{static_cast<int16_t>(f.u16(p))}) - bias
                    : (unsignedData ? int32_t{f.u8(p)} : int32_t{static_cast<int8_t>(f.u8(p))}) - bias;
    };
    const uint32_t present = static_cast<uint32_t>(std::min<size_t>(kept, stored / valueBytes));  // the rest stays 0
    for (uint32_t i = 0; i < present; ++i) {
        int32_t v = value(i);
        if (stereo) v = (v + value(size_t{length} + i)) >> 1;
        s.values[i] = static_cast<int16_t>(v);
    }
    if (stereo) w.add("stereo samples are mixed to mono");
    return {};
}

// One packed pattern into 64 rows of 32 cells. Rows past the file's end stay empty.
void readPattern(const Bytes& f, size_t at, std::vector<S3mCell>& cells, Shortfall& shortfall) {
    cells.assign(size_t{kS3mRows} * kS3mChannels, S3mCell{});
    if (!f.has(at, 2)) {
        ++shortfall.patterns;
        return;
    }
    at += 2;  // the packed length, which writers do not all fill in alike: the rows decide
    for (uint32_t row = 0; row < kS3mRows;) {
        if (!f.has(at, 1)) {
            ++shortfall.patterns;
            return;
        }
        const uint8_t what = f.u8(at++);
        if (what == 0) {
            ++row;
            continue;
        }
        const size_t need = ((what & 0x20) ? 2 : 0) + ((what & 0x40) ? 1 : 0) + ((what & 0x80) ? 2 : 0);
        if (!f.has(at, need)) {
            ++shortfall.patterns;
            return;
        }
        S3mCell& c = cells[size_t{row} * kS3mChannels + (what & 31)];
        if (what & 0x20) {
            c.note = f.u8(at++);
            c.instrument = f.u8(at++);
        }
        if (what & 0x40) c.volume = f.u8(at++);
        if (what & 0x80) {
            c.command = f.u8(at++);
            c.info = f.u8(at++);
        }
    }
}

}  // namespace

void Warnings::add(const std::string& line) {
    if (std::find(lines_.begin(), lines_.end(), line) == lines_.end()) lines_.push_back(line);
}

std::string readS3m(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings) {
    const Bytes f{bytes, size};
    if (size < 0x30 || std::memcmp(bytes + 0x2C, "SCRM", 4) != 0) return "not an S3M module (no \"SCRM\" signature)";
    if (!f.has(0, kHeaderBytes)) return "the file ends inside the S3M header";
    const uint32_t orderCount = f.u16(0x20), instrumentCount = f.u16(0x22), patternCount = f.u16(0x24);
    const uint16_t flags = f.u16(0x26), version = f.u16(0x28), format = f.u16(0x2A);
    const bool panningTable = f.u8(0x35) == kPanningTableMarker;
    if (instrumentCount > kSongMaxInstruments)
        return formatLine("%u samples (the player has at most 128)", instrumentCount);
    if (patternCount > kSongMaxPatterns) return formatLine("%u patterns (at most 256)", patternCount);
    const size_t instrumentTable = kHeaderBytes + orderCount, patternTable = instrumentTable + 2 * instrumentCount;
    const size_t panningAt = patternTable + 2 * patternCount;
    if (!f.has(0, panningAt + (panningTable ? kS3mChannels : 0)))
        return "the file ends inside the S3M header's order list and tables";

    Warnings w(warnings);
    S3mSource src;
    initSong(song, false);
    song.keepPanning = true;  // S3M samples carry no panning: a note keeps the channel's
    if (flags & 0x10) {
        song.lowestPitch = kAmigaLowestPeriod;
        song.highestPitch = kAmigaHighestPeriod;
    }
    char name[29] = {};
    std::memcpy(name, bytes, 28);
    song.name = name;
    while (!song.name.empty() && song.name.back() == ' ') song.name.pop_back();
    const uint8_t speed = f.u8(0x31), tempo = f.u8(0x32), master = f.u8(0x33);
    song.speed = speed == 0 || speed == 255 ? 6 : speed;
    song.tempo = tempo < 32 ? 125 : tempo;
    src.globalVolume = std::min<uint8_t>(f.u8(0x30), 64);
    src.masterVolume = std::max<uint8_t>(master & 0x7F, 16);
    if (src.masterVolume > 64) w.add("master volumes above 64 play at 64");
    src.fastVolumeSlides = (flags & 0x40) || version == 0x1300;

    // Channels: the enabled sample channels (settings 0..15) in order; 0..7 are left,
    // 8..15 right. Disabled ones (bit 7), AdLib ones (16..31) and unused ones are not played.
    const bool stereo = master & 0x80;
    uint32_t channels = 0;
    for (uint32_t c = 0; c < kS3mChannels; ++c) {
        const uint8_t setting = f.u8(0x40 + c);
        src.songChannel[c] = 0xFF;
        if (setting & 0x80) continue;
        if (setting >= 16) {
            w.add("AdLib (FM) channels are not played");
            continue;
        }
        uint8_t pan = stereo ? (setting < 8 ? kLeftPanning : kRightPanning) : 128;
        const uint8_t given = panningTable ? f.u8(panningAt + c) : 0;
        if (stereo && (given & 0x20)) pan = static_cast<uint8_t>((given & 15) * 17);
        song.channelPanning[channels] = pan;
        src.songChannel[c] = static_cast<uint8_t>(channels++);
    }
    if (channels == 0) return "no channel of the S3M module is an enabled sample channel";
    song.channels = channels;

    Shortfall shortfall;
    song.instruments.resize(instrumentCount);
    src.sampleVolume.resize(instrumentCount);
    size_t budget = kSongMaxImageBytes;
    for (uint32_t i = 0; i < instrumentCount; ++i) {
        const std::string e = readSample(f, size_t{f.u16(instrumentTable + 2 * i)} * 16, format != 1, song.instruments[i],
                                         src.sampleVolume[i], w, shortfall, budget);
        if (!e.empty()) return formatLine("sample %u: %s", i + 1, e.c_str());
    }
    src.patterns.resize(patternCount);
    for (uint32_t p = 0; p < patternCount; ++p) {
        const size_t at = size_t{f.u16(patternTable + 2 * p)} * 16;
        if (at == 0)
            src.patterns[p].assign(size_t{kS3mRows} * kS3mChannels, S3mCell{});  // stored as no pattern: empty
        else
            readPattern(f, at, src.patterns[p], shortfall);
    }
    src.orders.assign(bytes + kHeaderBytes, bytes + kHeaderBytes + orderCount);
    shortfall.say(w, size);
    const std::string e = convertS3mPatterns(src, song, w);
    if (!e.empty()) return e;
    return checkSong(song);
}
