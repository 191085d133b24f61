// MXM image to song: every offset, row and sample range checked against the image.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "player/loader.h"
#include "player/mxm_format.h"
#include "song/mxm_encode.h"
#include "song/mxm.h"

namespace {

// Rows beyond this would only be a corrupt row count (each row takes at least one byte).
constexpr uint32_t kMaxRows = 65536;

// What the reading helpers share for one image. `header` is a reference to the copy in readMxm, so
// a Reader must not outlive that call, and `image` stays the caller's memory.
struct Reader {
  const uint8_t* image;
  size_t size;
  const MxmHeader& header;
  std::vector<uint8_t> decoded;  // the image with delta-coded data decoded, when needed
  // Data reads below go through here, so they see the decoded copy once decodeDelta has filled it
  // and the caller's image otherwise. Offsets are the same in both, as the copy has the image's
  // full size.
  const uint8_t* bytes() const { return decoded.empty() ? image : decoded.data(); }
};

// Decodes in a copy, since the caller's image must stay as it is. It has to run before any sample
// is read, because readSample takes the bytes as plain values. DeltaBounds::refuse makes a range
// past the end an error here.
std::string decodeDelta(Reader& r) {
  r.decoded.assign(r.image, r.image + r.size);
  if (!decodeSampleDeltas(r.decoded.data(), r.size, r.header, DeltaBounds::refuse))
    return "delta-coded sample data runs past the image end";
  return {};
}

// Unpacks pattern `index` into a full grid of rows * channels cells, where cells without an entry
// keep their defaults. `channels` must already be checked, because it sizes the grid and bounds
// the channel of each entry.
std::string readPattern(const Reader& r, uint32_t index, uint32_t channels, SongPattern& out) {
  const uint32_t offset = r.header.patternOffsets[index];
  const uint8_t* b = r.bytes();
  // The sum is taken in 64 bits: an offset of 0xFFFFFFFE plus 4 would wrap to 2 in 32 bits and
  // pass. Offset 0 marks a pattern that is not there.
  if (offset == 0 || uint64_t{offset} + 4 > r.size)
    return formatLine("pattern %u lies outside the image", index);
  std::memcpy(&out.rows, b + offset, 4);
  if (out.rows == 0 || out.rows > kMaxRows) return formatLine("pattern %u has %u rows", index, out.rows);
  out.cells.assign(size_t{out.rows} * channels, SongCell{});
  size_t at = offset + 4;
  for (uint32_t row = 0; row < out.rows; ++row) {
    // Channels must rise strictly within a row, so -1 lets channel 0 come first and a repeated
    // channel is refused.
    int last = -1;
    for (;;) {
      if (at >= r.size) return formatLine("pattern %u row %u runs past the image end", index, row);
      const uint8_t flags = b[at++];
      // A zero byte ends the row. It is also what channel 0 without any group would encode to,
      // which is why an empty cell of channel 0 cannot be stored.
      if (flags == 0) break;
      const int channel = flags & kEntryChannelMask;
      if (channel <= last || static_cast<uint32_t>(channel) >= channels)
        return formatLine("pattern %u row %u: entry for channel %d out of order or range", index, row,
                          channel);
      last = channel;
      // The size of all the entry's groups is checked once here, so the reads of b[at++] below
      // need no checks of their own. They must take the groups in this order: note and instrument,
      // volume, effect and parameter.
      const size_t need = mxmEntryBytes(flags);
      if (at + need > r.size) return formatLine("pattern %u row %u runs past the image end", index, row);
      SongCell& c = out.cells[size_t{row} * channels + channel];
      if (flags & kEntryNote) {
        c.note = b[at++];
        c.instrument = b[at++];
        if (c.note > kNoteKeyOff) return formatLine("pattern %u row %u: note value %u", index, row, c.note);
      }
      if (flags & kEntryVolume) {
        const uint8_t v = b[at++];
        c.volume = v >= 0x10 ? v : 0;  // 0x00..0x0F do nothing
      }
      if (flags & kEntryEffect) {
        c.effect = b[at++];
        c.parameter = b[at++];
        // Effects that do nothing are cleared together with their parameter, so entryOf later sees
        // an empty effect column. Effect 0 counts as an effect only with a parameter: 0 with 0x37
        // stays, 0 with 0 does not.
        if (!effectActs(c.effect) || (c.effect == 0 && c.parameter == 0)) c.effect = c.parameter = 0;
      }
    }
  }
  return {};
}

// Brings an envelope into a normal form. The caller must have checked that lastPoint is below
// kEnvelopePoints, as it decides which points are read.
void readEnvelope(const MxmEnvelope& in, SongEnvelope& out) {
  out.lastPoint = in.lastPoint;
  // 0xFF stands for no sustain point, and below for no loop. With lastPoint 3, a sustain point of
  // 3 stays while 4 becomes 0xFF.
  out.sustainPoint = in.sustainPoint <= in.lastPoint ? in.sustainPoint : 0xFF;
  out.loopEnd = in.loopEnd <= in.lastPoint ? in.loopEnd : 0xFF;
  out.loopStart = out.loopEnd == 0xFF ? 0 : in.loopStart;
  for (uint32_t i = 0; i < kEnvelopePoints; ++i) {
    const bool used = i <= in.lastPoint;
    // The last point leads to no further one, so its duration is 0. Points behind it are zeroed,
    // so leftovers in the file don't reach the song.
    out.duration[i] = used && i < in.lastPoint ? in.points[i].duration : 0;
    out.value[i] = used ? in.points[i].value : 0;
  }
}

// Reads one sample's header fields and the values of its data block, 8-bit ones widened to int16_t
// without scaling. readInstrument calls it again for each side of a stereo sample, with only the
// data block changed.
std::string readSample(const Reader& r, const MxmSampleHeader& h, uint32_t instrument, uint32_t index,
                       SongSample& out) {
  out.loopStart = h.loopStart;
  out.end = h.end;
  // The stereo bit is dropped here: in a song, an entry in stereoSamples says it instead, and
  // writeMxm sets the bit again from that entry.
  out.type = h.type & (kSample16Bit | kSampleLoop | kSamplePingPong);
  out.volume = h.defaultVolume;
  out.panning = h.defaultPanning;
  out.pitchOffset = h.pitchOffset;
  if (h.dataBlock >= kMxmSampleBlocks)
    return formatLine("instrument %u sample %u: data block %u", instrument, index, h.dataBlock);
  const bool wide = out.type & kSample16Bit;
  const bool looping = out.type & (kSampleLoop | kSamplePingPong);
  const uint64_t start = r.header.sampleDataOffsets[h.dataBlock];
  const uint64_t bytesPer = wide ? 2 : 1;
  // `end` counts values, not bytes, so a 16-bit sample needs twice as many bytes. Passing this
  // check also means start <= size, which the subtraction for `room` below relies on.
  if (start + uint64_t{h.end} * bytesPer > r.size)
    return formatLine("instrument %u sample %u: data runs past the image end", instrument, index);
  // A looping sample keeps the two values after its loop end that interpolation reads.
  uint64_t count = h.end;
  if (looping) {
    const uint64_t room = (r.size - start) / bytesPer;
    // The two extra values are taken only as far as the image reaches. With end 99 in an 8-bit
    // block that starts 100 bytes before the image end, count is min(101, 100) = 100, and
    // valueAfter makes up the missing one on writing.
    count = std::min<uint64_t>(uint64_t{h.end} + 2, room);
  }
  out.values.resize(count);
  const uint8_t* p = r.bytes() + start;
  for (uint64_t i = 0; i < count; ++i) {
    if (wide) {
      int16_t v;
      std::memcpy(&v, p + 2 * i, 2);
      out.values[i] = v;
    } else {
      out.values[i] = static_cast<int8_t>(p[i]);
    }
  }
  return {};
}

// `number` counts from 1, as pattern cells name instruments, while the offset table and the song's
// lists count from 0. Stereo samples found on the way are appended to `stereo`, which collects
// those of the whole song.
std::string readInstrument(const Reader& r, uint32_t number, SongInstrument& out, std::vector<SongStereo>& stereo) {
  const uint32_t offset = r.header.instrumentOffsets[number - 1];
  if (offset == 0 || uint64_t{offset} + sizeof(MxmInstrument) > r.size)
    return formatLine("instrument %u lies outside the image", number);
  MxmInstrument ins;
  std::memcpy(&ins, r.bytes() + offset, sizeof ins);
  // The count is bounded before it is used to size the header range and the sample list.
  if (ins.sampleCount > kMxmMaxSamplesPerInstrument)
    return formatLine("instrument %u has %u samples (the player has at most 16)", number, ins.sampleCount);
  if (uint64_t{offset} + sizeof ins + uint64_t{ins.sampleCount} * sizeof(MxmSampleHeader) > r.size)
    return formatLine("instrument %u: sample headers run past the image end", number);
  std::memcpy(out.sampleMap, ins.sampleMap, 96);
  out.fadeOut = ins.fadeOutSpeed;
  out.vibratoWaveform = ins.vibratoWaveform;
  out.vibratoSweep = ins.vibratoSweep;
  out.vibratoDepth = ins.vibratoDepth;
  out.vibratoRate = ins.vibratoRate;
  // Must come before the readEnvelope calls, which index the points up to lastPoint.
  if (ins.volumeEnvelope.lastPoint >= kEnvelopePoints || ins.panningEnvelope.lastPoint >= kEnvelopePoints)
    return formatLine("instrument %u: envelope with more than 12 points", number);
  readEnvelope(ins.volumeEnvelope, out.volume);
  readEnvelope(ins.panningEnvelope, out.panning);
  out.samples.resize(ins.sampleCount);
  for (uint32_t s = 0; s < ins.sampleCount; ++s) {
    MxmSampleHeader h;
    std::memcpy(&h, r.bytes() + offset + sizeof ins + s * sizeof h, sizeof h);
    std::string e = readSample(r, h, number, s, out.samples[s]);
    if (!e.empty()) return e;
    if (!(h.type & kSampleStereo)) continue;
    // The left and the right channel in the two blocks after the mix.
    SongStereo st{number - 1, s, {}, {}};
    // The mix was read above from block n; left comes from n + 1 and right from n + 2. readSample
    // checks each of these block numbers and data ranges again.
    for (std::vector<int16_t>* side : {&st.left, &st.right}) {
      MxmSampleHeader channel = h;
      channel.dataBlock = static_cast<uint16_t>(h.dataBlock + (side == &st.left ? 1 : 2));
      SongSample values;
      e = readSample(r, channel, number, s, values);
      if (!e.empty()) return e;
      *side = std::move(values.values);
      // Near the image end a side may have found fewer extra values than the mix, or more. Both
      // sides get the mix's length, with zeros for what is missing.
      side->resize(out.samples[s].values.size(), 0);
    }
    stereo.push_back(std::move(st));
  }
  return {};
}

}  // namespace

// Builds the song from the header down: song fields, orders, patterns, then instruments. On an
// error the song may be partly filled, so it is usable only when the returned line is empty.
std::string readMxm(const uint8_t* image, size_t size, Song& song) {
  // Four bytes are compared: the letters and the zero after them. The size test comes first, so
  // the header can be copied whole.
  if (size < sizeof(MxmHeader) || std::memcmp(image, "MXM", 4) != 0)
    return "not an MXM module (no MXM header)";
  if (size > kSongMaxImageBytes) return "module image larger than 16 MiB";
  MxmHeader h;
  std::memcpy(&h, image, sizeof h);
  Reader r{image, size, h, {}};
  if (h.flags & kMxmFlagDeltaSamples) {
    std::string e = decodeDelta(r);
    if (!e.empty()) return e;
  }
  initSong(song, (h.flags & kMxmFlagLinear) != 0);
  song.keepPanning = (h.flags & kMxmFlagKeepPanning) != 0;
  song.channels = h.channelCount;
  song.restartOrder = h.restartOrder;
  song.speed = h.initialSpeed;
  song.tempo = h.initialTempo;
  song.lowestPitch = h.lowestPitch;
  song.highestPitch = h.highestPitch;
  std::memcpy(song.channelPanning, h.initialPanning, 32);
  // These counts size the loops and grids below, so they are checked before any pattern or
  // instrument is read.
  if (h.channelCount < 1 || h.channelCount > kMxmMaxChannels)
    return formatLine("%u channels (the player has 1 to 32)", h.channelCount);
  if (h.orderCount < 1 || h.orderCount > 256) return formatLine("%u orders (1 to 256 allowed)", h.orderCount);
  if (h.instrumentCount > kMxmMaxInstruments)
    return formatLine("%u instruments (the player has at most 128)", h.instrumentCount);
  song.orders.assign(h.orders, h.orders + h.orderCount);

  // Patterns: every one an order plays, and those the header counts that are present.
  uint32_t patterns = std::min<uint32_t>(h.patternCount, 256);
  // An order may name a pattern beyond the header's count. With a count of 3 and orders 0 and 5,
  // six patterns are made. Orders are bytes, so the number stays at 256 or less.
  for (uint8_t o : song.orders) patterns = std::max<uint32_t>(patterns, o + 1u);
  song.patterns.resize(patterns);
  for (uint32_t p = 0; p < patterns; ++p) {
    const bool played = std::find(song.orders.begin(), song.orders.end(), p) != song.orders.end();
    // A pattern without an offset is accepted as empty only if no order plays it; a played one
    // goes on to readPattern, which refuses offset 0.
    if (h.patternOffsets[p] == 0 && !played) {
      song.patterns[p].cells.assign(size_t{64} * song.channels, SongCell{});
      continue;
    }
    std::string e = readPattern(r, p, song.channels, song.patterns[p]);
    if (!e.empty()) return e;
  }
  song.instruments.resize(h.instrumentCount);
  for (uint32_t i = 1; i <= h.instrumentCount; ++i) {
    std::string e = readInstrument(r, i, song.instruments[i - 1], song.stereoSamples);
    if (!e.empty()) return e;
  }
  // The checks above concern the image; this last one applies the rules for songs, the same that
  // writeMxm asks for before it writes.
  return checkSong(song);
}

namespace {

void writeEnvelope(const SongEnvelope& in, MxmEnvelope& out) {
  out.lastPoint = in.lastPoint;
  out.sustainPoint = in.sustainPoint;
  out.loopStart = in.loopStart;
  out.loopEnd = in.loopEnd;
  for (uint32_t i = 0; i < kEnvelopePoints; ++i) out.points[i] = {in.duration[i], in.value[i]};
}

// Turns a cell into the entry to be stored. Note and instrument share one group, so either of them
// brings in both bytes. The volume limit of 0x10 matches readPattern, which reads lower bytes as
// no volume.
MxmEntry entryOf(const SongCell& c, uint32_t channel) {
  MxmEntry e;
  e.channel = static_cast<uint8_t>(channel);
  e.hasNote = c.note || c.instrument;
  e.hasVolume = c.volume >= 0x10;
  e.hasEffect = c.effect || c.parameter;
  e.note = c.note;
  e.instrument = c.instrument;
  e.volume = c.volume;
  e.effect = c.effect;
  e.parameter = c.parameter;
  return e;
}

// The two values read past a sample's last played one: what the file stored there, else
// the loop's continuation (forward), its mirror (ping-pong) or silence (one-shot).
int16_t valueAfter(const SongSample& s, uint32_t k) {
  // For a loop over values 4 to 9 (loopStart 4, end 10), the forward loop continues with values 4
  // and 5 and the ping-pong loop with 9 and 8. The min keeps k inside short loops: a loop of one
  // value gives that value twice.
  const uint32_t i = s.end + k;
  if (i < s.values.size()) return s.values[i];
  if (s.end == 0) return 0;
  if (s.type & kSamplePingPong) return s.values[s.end - 1 - std::min(k, s.end - 1 - s.loopStart)];
  if (s.type & kSampleLoop) return s.values[s.loopStart + std::min(k, s.end - 1 - s.loopStart)];
  return 0;
}

// A sample's data block: its played values and the two after them.
std::vector<uint8_t> sampleBlock(const SongSample& s) {
  const bool wide = s.type & kSample16Bit;
  std::vector<uint8_t> out;
  out.reserve((size_t{s.end} + 2) * (wide ? 2 : 1));
  // 16-bit values go out low byte first; 8-bit ones keep only their low byte, which holds the
  // whole value when it lies in -128..127.
  auto put = [&](int16_t v) {
    if (wide) {
      out.push_back(static_cast<uint8_t>(v & 0xFF));
      out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
    } else {
      out.push_back(static_cast<uint8_t>(v));
    }
  };
  // Needs at least `end` entries in s.values. Values beyond end + 2 are not written.
  for (uint32_t i = 0; i < s.end; ++i) put(s.values[i]);
  put(valueAfter(s, 0));
  put(valueAfter(s, 1));
  return out;
}

}  // namespace

// Lays out the image in one pass and fills the header's offsets as the records are placed. `image`
// is replaced only on success.
std::string writeMxm(const Song& song, std::vector<uint8_t>& image) {
  std::string e = checkSong(song);
  if (!e.empty()) return e;
  MxmImageWriter w;
  // A reference into the writer: what is set through `h` reaches the image when finish copies the
  // header to the front.
  MxmHeader& h = w.header;
  setMxmSongFields(h, {.orders = song.orders.data(),
                       .orderCount = static_cast<uint32_t>(song.orders.size()),
                       .restartOrder = song.restartOrder,
                       .channelCount = song.channels,
                       .patternCount = static_cast<uint32_t>(song.patterns.size()),
                       .instrumentCount = static_cast<uint32_t>(song.instruments.size()),
                       .speed = song.speed,
                       .tempo = song.tempo,
                       .flags = static_cast<uint16_t>((song.linear ? kMxmFlagLinear : 0) |
                                                      (song.keepPanning ? kMxmFlagKeepPanning : 0)),
                       .lowestPitch = song.lowestPitch,
                       .highestPitch = song.highestPitch,
                       .panning = song.channelPanning});

  // Sizes first, so that an oversized song is refused before anything is laid out.
  uint64_t total = sizeof h;
  for (const SongInstrument& ins : song.instruments) {
    total += sizeof(MxmInstrument) + ins.samples.size() * sizeof(MxmSampleHeader);
    for (const SongSample& s : ins.samples)
      total += (uint64_t{s.end} + 2) * ((s.type & kSample16Bit) ? 2 : 1);
  }
  for (const SongStereo& st : song.stereoSamples) {
    const SongSample& s = song.instruments[st.instrument].samples[st.sample];
    // Both side blocks are as long as the mix, because they are built with its `end` and type.
    total += 2 * (uint64_t{s.end} + 2) * ((s.type & kSample16Bit) ? 2 : 1);
  }
  // An upper limit: row count, one end byte per row and six bytes for each cell. 64 rows of 4
  // channels count as 4 + 64 + 1536 = 1604 bytes, though an empty pattern of that size takes 68.
  for (const SongPattern& p : song.patterns) total += 4 + p.rows + uint64_t{p.rows} * song.channels * 6;
  if (total > kSongMaxImageBytes) return "the module image would be larger than 16 MiB";

  w.bytes.reserve(total);
  // The data blocks in order: each sample's values, and after a stereo sample's its left
  // and its right channel.
  std::vector<std::vector<uint8_t>> blocks;
  for (size_t i = 0; i < song.instruments.size(); ++i) {
    const SongInstrument& si = song.instruments[i];
    MxmInstrument ins = mxmInstrumentOf(si);
    writeEnvelope(si.volume, ins.volumeEnvelope);
    writeEnvelope(si.panning, ins.panningEnvelope);
    std::vector<MxmSampleHeader> headers;
    for (size_t k = 0; k < si.samples.size(); ++k) {
      const SongSample& s = si.samples[k];
      // The block number is the list's size before the push, so it names the block added next. A
      // mono, a stereo and a mono sample get blocks 0, 1 and 4; blocks 2 and 3 are the stereo
      // sample's sides.
      headers.push_back(mxmSampleHeaderOf(s, static_cast<uint32_t>(blocks.size())));
      blocks.push_back(sampleBlock(s));
      const SongStereo* st = nullptr;
      for (const SongStereo& candidate : song.stereoSamples) {
        if (candidate.instrument == i && candidate.sample == k) st = &candidate;
      }
      if (!st) continue;
      headers.back().type |= kSampleStereo;
      for (const std::vector<int16_t>* side : {&st->left, &st->right}) {
        // Copying the sample keeps its type, end and loop, so sampleBlock gives a side the mix's
        // width and length, and only the values differ. Each side therefore needs at least `end`
        // values.
        SongSample channel = s;
        channel.values = *side;
        blocks.push_back(sampleBlock(channel));
      }
    }
    w.addInstrument(static_cast<uint32_t>(i), ins, headers.data(), static_cast<uint32_t>(headers.size()));
  }
  for (size_t p = 0; p < song.patterns.size(); ++p) {
    const SongPattern& pat = song.patterns[p];
    w.addPattern(static_cast<uint32_t>(p), pat.rows, song.channels, [&](uint32_t row, uint32_t ch) {
      return entryOf(pat.cells[size_t{row} * song.channels + ch], ch);
    });
  }
  // Taken after the last pattern and before the first block, so it is the offset where sample data
  // begins.
  h.sampleDataStart = static_cast<uint32_t>(w.size());
  for (size_t b = 0; b < blocks.size(); ++b) w.addSampleBlock(static_cast<uint32_t>(b), blocks[b].data(), blocks[b].size());
  // Has to follow the last block, since the sample offsets are known only then, and come before
  // the bytes are moved out.
  w.finish();
  image = std::move(w.bytes);
  return {};
}
