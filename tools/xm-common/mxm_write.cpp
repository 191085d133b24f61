// Song to MXM image: header, instruments, patterns and plain sample data blocks.
#include <algorithm>
#include <cstring>

#include "player/mxm_format.h"
#include "tools/xm-common/mxm_encode.h"
#include "tools/xm-common/mxm_image.h"

namespace {

void writeEnvelope(const SongEnvelope& in, MxmEnvelope& out) {
    out.lastPoint = in.lastPoint;
    out.sustainPoint = in.sustainPoint;
    out.loopStart = in.loopStart;
    out.loopEnd = in.loopEnd;
    for (uint32_t i = 0; i < kEnvelopePoints; ++i) out.points[i] = {in.duration[i], in.value[i]};
}

// Visits the channels in rising order, as readPattern demands, and ends each row with its zero
// byte, empty rows included. A row with only a note takes 4 bytes: flags, note, instrument and the
// row's end.
void writePattern(uint32_t index, const SongPattern& pat, uint32_t channels, MxmImageWriter& w) {
    w.beginPattern(index, pat.rows);
    for (uint32_t row = 0; row < pat.rows; ++row) {
        for (uint32_t ch = 0; ch < channels; ++ch) {
            const SongCell& c = pat.cells[size_t{row} * channels + ch];
            MxmEntry e;
            e.channel = static_cast<uint8_t>(ch);
            // Note and instrument share one group, so either one alone writes both, the other as
            // 0.
            e.hasNote = c.note || c.instrument;
            e.hasVolume = c.volume >= 0x10;
            e.hasEffect = c.effect || c.parameter;
            // An empty cell must be left out: on channel 0 its flags byte would be 0 and end the
            // row early.
            if (!e.hasNote && !e.hasVolume && !e.hasEffect) continue;
            e.note = c.note;
            e.instrument = c.instrument;
            e.volume = c.volume;
            e.effect = c.effect;
            e.parameter = c.parameter;
            w.addEntry(e);
        }
        w.endRow();
    }
}

// The two values read past a sample's last played one: what the file stored there, else
// the loop's continuation (forward), its mirror (ping-pong) or silence (one-shot).
int16_t valueAfter(const SongSample& s, uint32_t k) {
    const uint32_t i = s.end + k;
    if (i < s.values.size()) return s.values[i];
    // Without this, `s.end - 1` below would wrap round for an empty sample.
    if (s.end == 0) return 0;
    // Tested before the forward loop, so a type with both bits set is mirrored. With loopStart 4
    // and end 10 the two values are those at 9 and 8; a forward loop gives 4 and 5. The min keeps
    // a loop of a single value inside itself. Both cases need loopStart below end.
    if (s.type & kSamplePingPong) return s.values[s.end - 1 - std::min(k, s.end - 1 - s.loopStart)];
    if (s.type & kSampleLoop) return s.values[s.loopStart + std::min(k, s.end - 1 - s.loopStart)];
    return 0;
}

// A sample's data block: its played values and the two after them.
std::vector<uint8_t> sampleBlock(const SongSample& s) {
    // `end` and the values are counted in samples, so a 16-bit block with end 100 takes 204 bytes.
    const bool wide = s.type & kSample16Bit;
    std::vector<uint8_t> out;
    out.reserve((size_t{s.end} + 2) * (wide ? 2 : 1));
    auto put = [&](int16_t v) {
        if (wide) {
            out.push_back(static_cast<uint8_t>(v & 0xFF));
            out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
        } else {
            // Keeps the low byte, from which readSample gets the signed value back: -3 is stored
            // as 0xFD.
            out.push_back(static_cast<uint8_t>(v));
        }
    };
    for (uint32_t i = 0; i < s.end; ++i) put(s.values[i]);
    put(valueAfter(s, 0));
    put(valueAfter(s, 1));
    return out;
}

}  // namespace

std::string writeMxm(const Song& song, std::vector<uint8_t>& image) {
    // Comes before anything is copied, because the header's tables have a fixed size and the code
    // below does not test the counts again. On an error `image` is left as it was.
    std::string e = checkSong(song);
    if (!e.empty()) return e;
    MxmImageWriter w;
    MxmHeader& h = w.header;
    h.orderCount = static_cast<uint32_t>(song.orders.size());
    h.restartOrder = song.restartOrder;
    h.channelCount = song.channels;
    h.patternCount = static_cast<uint32_t>(song.patterns.size());
    h.instrumentCount = static_cast<uint32_t>(song.instruments.size());
    h.initialSpeed = song.speed;
    h.initialTempo = song.tempo;
    // The delta flag is not set, so readMxm takes the sample blocks as they are.
    h.flags = static_cast<uint16_t>((song.linear ? kMxmFlagLinear : 0) | (song.keepPanning ? kMxmFlagKeepPanning : 0));
    h.lowestPitch = song.lowestPitch;
    h.highestPitch = song.highestPitch;
    std::memcpy(h.initialPanning, song.channelPanning, 32);
    std::memcpy(h.orders, song.orders.data(), song.orders.size());

    // Sizes first, so that an oversized song is refused before anything is laid out.
    uint64_t total = sizeof h;
    for (const SongInstrument& ins : song.instruments) {
        total += sizeof(MxmInstrument) + ins.samples.size() * sizeof(MxmSampleHeader);
        for (const SongSample& s : ins.samples) total += (uint64_t{s.end} + 2) * ((s.type & kSample16Bit) ? 2 : 1);
    }
    // Counts each cell at the largest entry, 6 bytes, plus one end byte per row. A pattern of 64
    // rows and 4 channels counts as 4 + 64 + 1536 = 1604 bytes. The sum is an upper bound, so the
    // reserve below is enough for the whole image.
    for (const SongPattern& p : song.patterns) total += 4 + p.rows + uint64_t{p.rows} * song.channels * 6;
    if (total > kSongMaxImageBytes) return "the module image would be larger than 16 MiB";

    w.bytes.reserve(total);
    // Points into `song`, which does not change during the call. A sample's place here is its
    // block number.
    std::vector<const SongSample*> blocks;
    for (size_t i = 0; i < song.instruments.size(); ++i) {
        const SongInstrument& si = song.instruments[i];
        MxmInstrument ins = mxmInstrumentOf(si);
        writeEnvelope(si.volume, ins.volumeEnvelope);
        writeEnvelope(si.panning, ins.panningEnvelope);
        std::vector<MxmSampleHeader> headers;
        for (const SongSample& s : si.samples) {
            // The number is taken before the sample is added, and counting goes on across
            // instruments: after a first instrument with two samples, the next one starts with
            // block 2.
            headers.push_back(mxmSampleHeaderOf(s, static_cast<uint32_t>(blocks.size())));
            blocks.push_back(&s);
        }
        w.addInstrument(static_cast<uint32_t>(i), ins, headers.data(), static_cast<uint32_t>(headers.size()));
    }
    for (size_t p = 0; p < song.patterns.size(); ++p)
        writePattern(static_cast<uint32_t>(p), song.patterns[p], song.channels, w);
    h.sampleDataStart = static_cast<uint32_t>(w.size());
    // Written in the order in which the headers were numbered, or samples would play each other's
    // data.
    for (size_t b = 0; b < blocks.size(); ++b) {
        const std::vector<uint8_t> data = sampleBlock(*blocks[b]);
        w.addSampleBlock(static_cast<uint32_t>(b), data.data(), data.size());
    }
    // Must come before the move, as it writes the header into `w.bytes`.
    w.finish();
    image = std::move(w.bytes);
    return {};
}
