// XM file to song: every size field as the file gives it, every read checked against the
// file's end; versions 1.02 to 1.04, ModPlug's packed and stereo samples, files cut short.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/mxm_format.h"
#include "tools/xm-common/file_bytes.h"
#include "tools/xm-common/xm_file.h"

namespace {

// The file and the read position; `cut` names the part inside which the file ended, and
// once it is set nothing further is read (what is missing plays as silence).
struct XmReader {
    Bytes f;
    size_t at = 0;
    std::string cut;
    uint64_t sampleBytes = 0;  // of all samples as the player holds them
    bool ended(size_t n, const std::string& where) {
        if (!cut.empty()) return true;
        if (f.has(at, n)) return false;
        cut = where;
        return true;
    }
};

constexpr size_t kFixedPart = 60;          // up to and including the header size field's start
constexpr size_t kInstrumentFields = 241;  // instrument header bytes up to the fade-out
constexpr size_t kInstrumentMinimum = 29;  // up to the sample count
constexpr uint32_t kSampleHeader = 40;
constexpr uint32_t kSampleFields = 18;     // sample header bytes up to the packing mark
constexpr uint8_t kXm16Bit = 0x10, kXmStereo = 0x20;
constexpr uint8_t kPackedMark = 0xAD;      // ModPlug's 4-bit ADPCM samples
constexpr uint32_t kPackedTable = 16;
constexpr uint32_t kMaxSamplesPerInstrument = 255;
constexpr uint32_t kMaxRows = 1024;

// One sample header as stored, before its data is read.
struct XmSample {
    uint32_t bytes = 0;      // stored data bytes
    uint32_t frames = 0;     // sample values after decoding (and mixing to mono)
    bool wide = false, stereo = false, packed = false;
};

// An instrument as the file holds it: any number of samples, the map naming them.
struct XmInstrument {
    SongInstrument ins;
    std::vector<XmSample> stored;
};

std::string readPattern(XmReader& r, uint32_t p, uint16_t version, Song& song) {
    const Bytes& f = r.f;
    SongPattern& pat = song.patterns[p];
    pat.cells.assign(size_t{pat.rows} * song.channels, SongCell{});
    const std::string where = formatLine("pattern %u", p);
    const size_t headerFields = version == 0x0102 ? 8 : 9;
    if (r.ended(headerFields, "the header of " + where)) return {};
    const uint32_t headerLength = f.u32(r.at);
    // 1.02 stores the row count less one in a byte; a count of 0 stands for 64 (as trackers
    // read it), and later trackers write patterns of up to 1,024 rows.
    uint32_t rows = version == 0x0102 ? f.u8(r.at + 5) + 1u : f.u16(r.at + 5);
    if (rows == 0) rows = 64;
    const uint32_t packed = version == 0x0102 ? f.u16(r.at + 6) : f.u16(r.at + 7);
    if (headerLength < headerFields) return formatLine("pattern %u: header length %u", p, headerLength);
    if (f.u8(r.at + 4) != 0) return formatLine("pattern %u: unknown packing type %u", p, f.u8(r.at + 4));
    if (rows > kMaxRows) return formatLine("pattern %u has %u rows (at most 1,024)", p, rows);
    pat.rows = rows;
    pat.cells.assign(size_t{rows} * song.channels, SongCell{});
    if (r.ended(headerLength, "the header of " + where)) return {};
    r.at += headerLength;
    // Cells the file holds whole are kept when it ends inside the pattern.
    const size_t end = std::min(r.at + packed, f.size);
    const bool whole = f.has(r.at, packed);
    if (!whole) r.cut = where;
    for (SongCell& c : pat.cells) {
        if (r.at >= end) break;  // the rest of the pattern is empty
        uint8_t field[5] = {};
        const uint8_t first = f.u8(r.at);
        const uint8_t present = (first & 0x80) ? first : 0x1F;
        size_t next = r.at + 1;
        if (!(first & 0x80)) field[0] = first;
        bool inside = true;
        for (int k = (first & 0x80) ? 0 : 1; k < 5 && inside; ++k) {
            if (!(present & (1u << k))) continue;
            if (next >= end) inside = false;
            else field[k] = f.u8(next++);
        }
        if (!inside) {
            if (whole) return formatLine("pattern %u: packed data ends inside a cell", p);
            break;
        }
        r.at = next;
        c.note = field[0] <= kNoteKeyOff ? field[0] : 0;
        c.instrument = field[1];
        c.volume = field[2] >= 0x10 ? field[2] : 0;
        if ((field[3] || field[4]) && !songEffectOf(field[3], field[4], c.effect, c.parameter)) c.effect = c.parameter = 0;
    }
    r.at = end;
    return {};
}

// XM envelope (absolute tick positions, enable, sustain and loop flags) to the walk of
// durations. An envelope that is off is one full point (volume) or the centre (panning);
// a single enabled volume point becomes a held pair, so that key-off fades it out.
void readEnvelope(const Bytes& f, size_t points, uint8_t count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                  uint8_t flags, bool panning, SongEnvelope& e) {
    e = SongEnvelope{};
    const uint16_t neutral = panning ? 32 : 64;
    if (!(flags & 1) || count == 0) {
        e.value[0] = neutral;
        return;
    }
    const uint32_t n = std::min<uint32_t>(count, 12);
    uint16_t x[12], y[12];
    for (uint32_t i = 0; i < n; ++i) {
        x[i] = f.u16(points + 4 * i);
        y[i] = std::min<uint16_t>(f.u16(points + 4 * i + 2), 64);
    }
    const uint32_t maxDuration = panning ? 255 : 0xFFFF;
    for (uint32_t i = 0; i < n; ++i) {
        e.value[i] = y[i];
        if (i + 1 < n) {
            const int32_t d = int32_t{x[i + 1]} - x[i];
            e.duration[i] = static_cast<uint16_t>(std::clamp<int32_t>(d, 1, maxDuration));
        }
    }
    e.lastPoint = static_cast<uint8_t>(n - 1);
    if ((flags & 2) && sustain < n) e.sustainPoint = sustain;
    if ((flags & 4) && loopEnd < n && loopStart <= loopEnd) {
        e.loopStart = loopStart;
        e.loopEnd = loopEnd;
    }
    if (n == 1 && !panning) {
        e.lastPoint = 1;
        e.duration[0] = 1;
        e.value[1] = e.value[0];
        e.loopEnd = 0xFF;
        e.loopStart = 0;
    }
}

// Stored data bytes of a sample, from its header (at least 18 bytes of it).
uint32_t storedBytes(const Bytes& f, size_t header) {
    const uint8_t type = f.u8(header + 14);
    const uint32_t length = f.u32(header);
    const bool packed = !(type & (kXm16Bit | kXmStereo)) && f.u8(header + 17) == kPackedMark;
    return packed ? kPackedTable + (length + 1) / 2 : length;
}

// What follows an instrument's sample headers (and, in 1.04 files, their data).
enum class Next { Instrument, Patterns, Anything };

// True when sample headers `stride` bytes apart leave the file in order: the next
// instrument header or pattern header where it should be.
bool strideFits(const Bytes& f, size_t at, uint32_t samples, uint32_t stride, bool inlineData, Next next) {
    uint64_t end = at + uint64_t{samples} * stride;
    if (stride < kSampleFields || end > f.size) return false;
    for (uint32_t i = 0; inlineData && i < samples; ++i) end += storedBytes(f, at + size_t{i} * stride);
    if (end > f.size) return false;
    const size_t e = static_cast<size_t>(end);
    switch (next) {
        case Next::Instrument: return f.has(e, kInstrumentMinimum) && f.u32(e) >= kInstrumentMinimum &&
                                      f.u32(e) <= 0x10000 && f.u16(e + 27) <= kMaxSamplesPerInstrument;
        case Next::Patterns: return f.has(e, 9) && f.u32(e) >= 8 && f.u32(e) <= 0x100 && f.u8(e + 4) == 0;
        case Next::Anything: return true;
    }
    return true;
}

// The instrument header and its sample headers. The instrument header is as long as the
// file says; the sample headers too when the file bears that out, else the usual 40 bytes
// (some writers fill the size field with something else).
std::string readInstrumentHeader(XmReader& r, uint32_t number, bool inlineData, Next next, XmInstrument& x) {
    const Bytes& f = r.f;
    SongInstrument& ins = x.ins;
    ins.volume.value[0] = 64;
    ins.panning.value[0] = 32;
    const std::string where = formatLine("the header of instrument %u", number);
    if (r.ended(kInstrumentMinimum, where)) return {};
    const uint32_t headerSize = f.u32(r.at);
    const uint32_t samples = f.u16(r.at + 27);
    if (headerSize < kInstrumentMinimum)
        return formatLine("instrument %u: header size %u does not hold its fields", number, headerSize);
    if (samples > kMaxSamplesPerInstrument) return formatLine("instrument %u has %u samples", number, samples);
    if (r.ended(headerSize, where)) return {};
    // A shorter header than usual leaves the fields it lacks zero (envelopes off).
    uint8_t fields[kInstrumentFields] = {};
    std::memcpy(fields, f.data + r.at, std::min<size_t>(headerSize, kInstrumentFields));
    r.at += headerSize;
    if (samples == 0) return {};
    const Bytes h{fields, kInstrumentFields};
    uint32_t sampleHeaderSize = headerSize >= 33 ? h.u32(29) : kSampleHeader;
    if (sampleHeaderSize == 0) sampleHeaderSize = kSampleHeader;  // some writers leave it unset
    if (sampleHeaderSize != kSampleHeader && !strideFits(f, r.at, samples, sampleHeaderSize, inlineData, next) &&
        strideFits(f, r.at, samples, kSampleHeader, inlineData, next))
        sampleHeaderSize = kSampleHeader;
    if (sampleHeaderSize < kSampleFields || sampleHeaderSize > 0x10000)
        return formatLine("instrument %u: sample header size %u", number, sampleHeaderSize);
    std::memcpy(ins.sampleMap, fields + 33, 96);
    const size_t e = 225;  // point counts, sustain and loop points, flags
    readEnvelope(h, 129, h.u8(e), h.u8(e + 2), h.u8(e + 3), h.u8(e + 4), h.u8(e + 8), false, ins.volume);
    readEnvelope(h, 177, h.u8(e + 1), h.u8(e + 5), h.u8(e + 6), h.u8(e + 7), h.u8(e + 9), true, ins.panning);
    ins.vibratoWaveform = waveTableOfXmVibrato(h.u8(235));
    ins.vibratoSweep = h.u8(236);
    ins.vibratoDepth = h.u8(237);
    ins.vibratoRate = h.u8(238);
    ins.fadeOut = h.u16(239);
    for (uint32_t i = 0; i < samples; ++i) {
        if (r.ended(sampleHeaderSize, formatLine("the sample headers of instrument %u", number))) return {};
        uint8_t raw[kSampleHeader] = {};
        std::memcpy(raw, f.data + r.at, std::min(sampleHeaderSize, kSampleHeader));
        r.at += sampleHeaderSize;
        const Bytes sh{raw, kSampleHeader};
        XmSample st;
        const uint8_t type = sh.u8(14);
        st.wide = type & kXm16Bit;
        st.stereo = type & kXmStereo;
        st.packed = !st.wide && !st.stereo && sh.u8(17) == kPackedMark;
        const uint32_t length = sh.u32(0);
        const uint32_t per = (st.wide ? 2u : 1u) * (st.stereo ? 2u : 1u);
        st.frames = length / per;
        st.bytes = st.packed ? kPackedTable + (length + 1) / 2 : length;
        // Checked before anything is allocated: a cut file's missing data is made as silence.
        r.sampleBytes += uint64_t{st.frames} * (st.wide ? 2 : 1);
        if (r.sampleBytes > kSongMaxImageBytes)
            return formatLine("instrument %u sample %u: the samples would be larger than the player's 16 MiB", number, i);
        uint32_t loopStart = sh.u32(4) / per;
        uint32_t loopLength = sh.u32(8) / per;
        SongSample s;
        s.volume = std::min<uint8_t>(sh.u8(12), 64);
        s.panning = sh.u8(15);
        s.pitchOffset = pitchOffsetOf(static_cast<int8_t>(sh.u8(16)), static_cast<int8_t>(sh.u8(13)));
        s.type = st.wide ? kSample16Bit : 0;
        // A loop that starts past the end, or has no length, plays once; one that runs past
        // the end stops there.
        const uint32_t count = st.frames;
        if (loopStart >= count) loopLength = 0;
        loopLength = std::min(loopLength, count - std::min(loopStart, count));
        if ((type & 3) && loopLength > 0) {
            s.type |= (type & 3) == 1 ? kSampleLoop : kSamplePingPong;
            s.loopStart = loopStart;
            s.end = loopStart + loopLength;
        } else {
            s.end = count;
        }
        ins.samples.push_back(std::move(s));
        x.stored.push_back(st);
    }
    return {};
}

// Delta-coded values (8- or 16-bit), one channel of `frames` from `bytes` stored bytes.
void undelta(const uint8_t* data, size_t bytes, bool wide, uint32_t frames, std::vector<int16_t>& out) {
    out.assign(frames, 0);
    int16_t sum = 0;
    const size_t have = std::min<size_t>(frames, bytes / (wide ? 2 : 1));
    for (size_t i = 0; i < have; ++i) {
        if (wide) {
            sum = static_cast<int16_t>(sum + static_cast<int16_t>(data[2 * i] | data[2 * i + 1] << 8));
        } else {
            sum = static_cast<int8_t>(static_cast<int8_t>(sum) + static_cast<int8_t>(data[i]));
        }
        out[i] = sum;
    }
}

// A sample's data. A file that ends inside it keeps the values it holds and the rest is
// silent: a sample that plays on into silence is cut where the values end (and loops no
// more), which sounds the same and holds no made-up length; only a loop that starts among
// the values held keeps its silent part.
void readSampleData(XmReader& r, uint32_t number, uint32_t index, const XmSample& st, SongSample& s) {
    const Bytes& f = r.f;
    size_t have = 0;
    if (r.cut.empty()) {
        have = std::min<size_t>(st.bytes, f.size - r.at);
        if (have < st.bytes) r.cut = formatLine("the data of instrument %u sample %u", number, index);
    }
    const size_t width = st.wide ? 2 : 1;
    const size_t held = st.packed ? (have >= kPackedTable ? (have - kPackedTable) * 2 : 0) : have / width;
    uint32_t frames = st.frames;
    if (held < frames) {
        const bool loops = (s.type & (kSampleLoop | kSamplePingPong)) && s.loopStart < held;
        if (!loops) {
            frames = static_cast<uint32_t>(held);
            s.type &= static_cast<uint8_t>(~(kSampleLoop | kSamplePingPong));
            s.loopStart = 0;
            s.end = std::min<uint32_t>(s.end, frames);
        }
    }
    const uint8_t* data = f.data + r.at;
    if (st.packed) {
        // A table of 16 signed steps, then two 4-bit step indices a byte, low nibble first.
        s.values.assign(frames, 0);
        int8_t sum = 0;
        for (size_t i = 0; i < std::min<size_t>(frames, held); ++i) {
            const uint8_t b = data[kPackedTable + i / 2];
            sum = static_cast<int8_t>(sum + static_cast<int8_t>(data[(i & 1) ? b >> 4 : b & 15]));
            s.values[i] = sum;
        }
    } else if (st.stereo) {
        // Left, then right, each delta-coded from 0; mixed to one channel.
        const size_t half = size_t{st.bytes} / 2;
        std::vector<int16_t> right;
        undelta(data, std::min(have, half), st.wide, frames, s.values);
        undelta(data + std::min(have, half), have > half ? have - half : 0, st.wide, frames, right);
        for (uint32_t i = 0; i < frames; ++i) s.values[i] = static_cast<int16_t>((s.values[i] + right[i]) >> 1);
    } else {
        undelta(data, have, st.wide, frames, s.values);
    }
    r.at += have;
    // Only the two values after a loop's end are ever read; the rest is not kept.
    if (s.values.size() > s.end + 2u) s.values.resize(s.end + 2u);
}

// The player's instrument holds 16 samples. An instrument with more is split by its note
// map into copies of at most 16 each; the first copy keeps the instrument's number, the
// others are appended after the file's instruments.
struct InstrumentSplit {
    std::vector<uint8_t> numbers;       // song instrument number of each copy
    uint8_t copyOfNote[96] = {};        // which copy plays each note
};

std::string splitInstruments(std::vector<XmInstrument>& xms, Song& song, std::vector<InstrumentSplit>& splits) {
    const size_t count = xms.size();
    splits.assign(count, InstrumentSplit{});
    song.instruments.clear();
    for (XmInstrument& x : xms) song.instruments.push_back(x.ins);
    for (size_t i = 0; i < count; ++i) {
        InstrumentSplit& split = splits[i];
        split.numbers.push_back(static_cast<uint8_t>(i + 1));
        const SongInstrument& whole = xms[i].ins;
        if (whole.samples.size() <= kSongMaxSamples) continue;
        // Samples in the order the note map first names them, sixteen to a copy.
        std::vector<int> copyOf(whole.samples.size(), -1);
        std::vector<std::vector<uint8_t>> members(1);
        for (int n = 0; n < 96; ++n) {
            const uint8_t s = whole.sampleMap[n];
            if (s >= whole.samples.size() || copyOf[s] >= 0) continue;
            if (members.back().size() == kSongMaxSamples) members.emplace_back();
            copyOf[s] = static_cast<int>(members.size() - 1);
            members.back().push_back(s);
        }
        for (size_t c = 0; c < members.size(); ++c) {
            SongInstrument copy = whole;
            copy.samples.clear();
            for (uint8_t s : members[c]) copy.samples.push_back(whole.samples[s]);
            // Notes of other copies map to the nearest note of this one: they are reached
            // only where the patterns could not be followed.
            for (int n = 0; n < 96; ++n) {
                int best = -1;
                for (int d = 0; d < 96 && best < 0; ++d) {
                    for (int m : {n - d, n + d}) {
                        if (m >= 0 && m < 96 && whole.sampleMap[m] < whole.samples.size() &&
                            copyOf[whole.sampleMap[m]] == static_cast<int>(c)) {
                            best = m;
                            break;
                        }
                    }
                }
                const uint8_t s = best < 0 ? 0 : whole.sampleMap[best];
                copy.sampleMap[n] = static_cast<uint8_t>(std::find(members[c].begin(), members[c].end(), s) -
                                                         members[c].begin());
            }
            if (c == 0) {
                song.instruments[i] = std::move(copy);
            } else {
                if (song.instruments.size() >= kSongMaxInstruments)
                    return formatLine("instrument %zu: %zu samples need more instruments than the player's 128", i + 1,
                                      whole.samples.size());
                song.instruments.push_back(std::move(copy));
                split.numbers.push_back(static_cast<uint8_t>(song.instruments.size()));
            }
        }
        for (int n = 0; n < 96; ++n) {
            const uint8_t s = whole.sampleMap[n];
            split.copyOfNote[n] = static_cast<uint8_t>(s < whole.samples.size() ? copyOf[s] : 0);
        }
    }
    return {};
}

// Gives each cell of a split instrument the copy its note plays, following the song's
// orders so that notes without an instrument number are heard with the channel's copy.
// Returns the number of such notes that had to be given one (they restart the volume).
size_t assignCopies(Song& song, uint32_t fileInstruments, const std::vector<InstrumentSplit>& splits) {
    const bool anySplit = song.instruments.size() > fileInstruments;
    if (!anySplit) return 0;
    struct Channel {
        uint32_t instrument = 0;  // the file's instrument number
        uint8_t copy = 0;
    };
    std::vector<Channel> channels(song.channels);
    std::vector<bool> done(song.patterns.size(), false);
    std::vector<uint32_t> walk(song.orders.begin(), song.orders.end());
    for (uint32_t p = 0; p < song.patterns.size(); ++p) walk.push_back(p);  // those no order plays
    size_t switched = 0;
    for (uint32_t p : walk) {
        if (p >= song.patterns.size()) continue;
        const bool convert = !done[p];
        done[p] = true;
        SongPattern& pat = song.patterns[p];
        for (size_t k = 0; k < pat.cells.size(); ++k) {
            SongCell& c = pat.cells[k];
            Channel& ch = channels[k % song.channels];
            uint32_t given = c.instrument;
            if (!convert) {
                // Already converted: follow it back to the file's instrument and copy.
                for (uint32_t i = 0; i < fileInstruments && given > fileInstruments; ++i) {
                    const auto& nums = splits[i].numbers;
                    const auto it = std::find(nums.begin(), nums.end(), given);
                    if (it != nums.end()) {
                        ch.instrument = i + 1;
                        ch.copy = static_cast<uint8_t>(it - nums.begin());
                        given = 0;
                    }
                }
                if (given >= 1 && given <= fileInstruments) {
                    ch.instrument = given;
                    ch.copy = 0;
                }
                continue;
            }
            if (given > fileInstruments) {
                c.instrument = 0xFF;  // no instrument, as in the file (not one of the copies)
                continue;
            }
            if (given) {
                if (given != ch.instrument) ch.copy = 0;
                ch.instrument = given;
            }
            if (ch.instrument == 0) continue;
            const InstrumentSplit& split = splits[ch.instrument - 1];
            if (split.numbers.size() < 2) continue;
            const bool portamento = c.effect == 0x03 || c.effect == 0x05 || c.volume >= 0xF0;
            if (c.note >= 1 && c.note <= 96 && !portamento) {
                const uint8_t want = split.copyOfNote[c.note - 1];
                if (!given && want != ch.copy) ++switched;
                if (given || want != ch.copy) c.instrument = split.numbers[want];
                ch.copy = want;
            } else if (given) {
                c.instrument = split.numbers[ch.copy];
            }
        }
    }
    return switched;
}

// FastTracker 2 starts a delayed note (EDx) that names an instrument at its sample's
// default volume; our player keeps the channel volume for a delayed note. A set-volume in
// an empty volume column gives the note that volume (from the row's first tick on, where
// the tracker sets it on the delayed tick). A delay as long as the row never plays in
// either, and is left alone; the speed is followed through the orders, each pattern at its
// first playing.
void settleDelayedVolumes(Song& song, const std::vector<XmInstrument>& xms) {
    followOrders(song, [&](SongCell& c, uint32_t, uint32_t speed, bool first) {
        if (!first || c.effect != 0x31 || c.parameter == 0 || c.parameter >= speed || c.note < 1 || c.note > 96 ||
            c.volume != 0 || c.instrument < 1 || c.instrument > xms.size())
            return;
        const SongInstrument& ins = xms[c.instrument - 1].ins;
        const uint8_t s = ins.sampleMap[c.note - 1];
        if (s < ins.samples.size()) c.volume = static_cast<uint8_t>(0x10 + ins.samples[s].volume);
    });
}

}  // namespace

std::string readXm(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings) {
    const Bytes f{bytes, size};
    if (!f.has(0, kFixedPart + 20) || std::memcmp(bytes, "Extended Module: ", 17) != 0)
        return "not an XM module (no \"Extended Module: \" header)";
    const uint16_t version = f.u16(58);
    if (version < 0x0102 || version > 0x0104)
        return formatLine("XM version %u.%02X is not supported (1.02 to 1.04 are)", version >> 8, version & 0xFF);
    const uint32_t headerSize = f.u32(60);
    const uint32_t orders = f.u16(64), restart = f.u16(66), channels = f.u16(68);
    const uint32_t patterns = f.u16(70), instruments = f.u16(72), flags = f.u16(74);
    const uint32_t speed = f.u16(76), tempo = f.u16(78);
    if (headerSize < 20 || !f.has(60, headerSize)) return formatLine("header size %u does not fit the file", headerSize);
    if (orders < 1 || orders > 256) return formatLine("song length %u (1 to 256 allowed)", orders);
    if (20 + orders > headerSize) return "the order table does not fit the header";
    if (channels < 1 || channels > kSongMaxChannels) return formatLine("%u channels (the player has 1 to 32)", channels);
    if (patterns > kSongMaxPatterns) return formatLine("%u patterns (at most 256)", patterns);
    if (instruments > kSongMaxInstruments) return formatLine("%u instruments (the player has at most 128)", instruments);
    if (speed == 0 || speed > 255 || tempo == 0 || tempo > 255)
        return formatLine("initial speed %u or tempo %u out of range", speed, tempo);

    initSong(song, flags & 1);
    char name[21] = {};
    std::memcpy(name, bytes + 17, 20);
    song.name = name;
    while (!song.name.empty() && song.name.back() == ' ') song.name.pop_back();
    song.channels = channels;
    song.restartOrder = restart < orders ? restart : 0;
    song.speed = static_cast<uint8_t>(speed);
    song.tempo = static_cast<uint8_t>(tempo);
    song.orders.assign(bytes + 80, bytes + 80 + orders);

    XmReader r{f, 60 + size_t{headerSize}, {}};
    std::vector<XmInstrument> xms(instruments);
    std::string e;
    auto readPatterns = [&] {
        song.patterns.resize(patterns);
        for (uint32_t p = 0; p < patterns && e.empty(); ++p) e = readPattern(r, p, version, song);
    };
    auto readData = [&](uint32_t i) {
        for (size_t s = 0; s < xms[i].stored.size(); ++s)
            readSampleData(r, i + 1, static_cast<uint32_t>(s), xms[i].stored[s], xms[i].ins.samples[s]);
    };
    if (version == 0x0104) {
        // Patterns, then each instrument with its sample headers and data.
        readPatterns();
        for (uint32_t i = 0; i < instruments && e.empty(); ++i) {
            e = readInstrumentHeader(r, i + 1, true, i + 1 < instruments ? Next::Instrument : Next::Anything, xms[i]);
            readData(i);
        }
    } else {
        // Older files: all instruments and sample headers, the patterns, then all sample data.
        for (uint32_t i = 0; i < instruments && e.empty(); ++i) {
            const Next next = i + 1 < instruments ? Next::Instrument : patterns ? Next::Patterns : Next::Anything;
            e = readInstrumentHeader(r, i + 1, false, next, xms[i]);
        }
        if (e.empty()) readPatterns();
        for (uint32_t i = 0; i < instruments && e.empty(); ++i) readData(i);
    }
    if (!e.empty()) return e;
    if (!r.cut.empty()) {
        size_t values = 0;
        for (const XmInstrument& x : xms) {
            for (const SongSample& s : x.ins.samples) values += std::count_if(s.values.begin(), s.values.end(), [](int16_t v) { return v != 0; });
        }
        if (values == 0) return formatLine("the file ends inside %s, before any sample data: nothing to play", r.cut.c_str());
        warnings.push_back(formatLine("the file ends inside %s; what is missing plays as silence", r.cut.c_str()));
    }
    // Orders that name a pattern the file lacks play an empty one of 64 rows.
    uint32_t needed = static_cast<uint32_t>(song.patterns.size());
    for (uint8_t o : song.orders) needed = std::max<uint32_t>(needed, o + 1u);
    while (song.patterns.size() < needed) {
        SongPattern empty;
        empty.cells.assign(size_t{64} * channels, SongCell{});
        song.patterns.push_back(std::move(empty));
    }
    settleDelayedVolumes(song, xms);
    swapTrackerArpeggios(song);
    std::vector<InstrumentSplit> splits;
    e = splitInstruments(xms, song, splits);
    if (!e.empty()) return e;
    if (const size_t switched = assignCopies(song, instruments, splits))
        warnings.push_back(formatLine("%zu notes without an instrument number change to another group of a split "
                                      "instrument's samples; they start at the sample's default volume",
                                      switched));
    return checkSong(song);
}
