// Module bytes to a playable image, told apart by their header; the show's own image.
#include "song/module_load.h"

#include <cerrno>
#include <cstring>

#include "data/embedded_data.h"
#include "synth/show_module.h"
#include "song/mod.h"
#include "song/mxm.h"
#include "song/s3m.h"
#include "song/xm.h"

namespace {

// Callers set out.size to the image's own length first. The buffer then grows to kImageSlack zero
// bytes beyond it, but readMxm is told only out.size, so the slack never counts as module data.
std::string finishImage(ModuleImage& out) {
  out.bytes.resize(out.size + kImageSlack, 0);
  return readMxm(out.bytes.data(), out.size, out.song);
}

std::string showImage(ModuleImage& out) {
  // BuildShowModuleImage gets a bare pointer and no length, so the buffer must have its full size
  // before the call.
  out.bytes.assign(kModuleImageBytes + kImageSlack, 0);
  out.size = kModuleImageBytes;
  const ModuleImageReport report = BuildShowModuleImage(out.bytes.data());
  if (!report.moduleStored) return "the show's module (music.mxm) is not built into this program";
  if (!report.samplesMade) return "the show's samples could not be synthesised";
  return finishImage(out);
}

}  // namespace

std::string loadShowModule(ModuleImage& out) {
  // Starting from an empty image keeps warnings, rules or bytes of an earlier load out of this
  // one.
  out = ModuleImage{};
  return showImage(out);
}

namespace {

bool textAt(const uint8_t* bytes, size_t size, size_t at, const char* text) {
  const size_t n = std::strlen(text);
  // The length test comes first so that memcmp stays inside the file: "SCRM" at 44 needs at least
  // 48 bytes. strlen stops at a zero byte, so a tag that contains one can't be matched here.
  return size >= at + n && std::memcmp(bytes + at, text, n) == 0;
}
bool textAt(const std::vector<uint8_t>& f, size_t at, const char* text) {
  return textAt(f.data(), f.size(), at, text);
}

bool isXm(const uint8_t* bytes, size_t size) { return textAt(bytes, size, 0, "Extended Module: "); }
bool isS3mHeader(const uint8_t* bytes, size_t size) { return textAt(bytes, size, 44, "SCRM"); }

// Readers of the formats that play. A format whose reader is not given is refused by name.
struct PlayableFormat {
  const char* name;
  // Called with files of any length, even empty ones, so it must check the size before it reads.
  bool (*recognise)(const uint8_t* bytes, size_t size);
  SongReader read;
};
// Tried in order, and the first match decides: if its reader then fails, no later format is tried.
constexpr PlayableFormat kPlayable[] = {
    {"XM", isXm, readXm},
    {"S3M", isS3mHeader, readS3m},
    {"MOD", looksLikeMod, readMod},  // by its tag, or a 15-sample file by its whole layout
};

// Tracker formats that are recognised but not played: the format's name, or nothing.
const char* unsupportedFormat(const std::vector<uint8_t>& f) {
  struct Magic {
    size_t at;
    const char* text;
    const char* name;
  };
  static constexpr Magic kMagic[] = {
      {0, "IMPM", "Impulse Tracker (IT)"},
      {0, "MTM", "MultiTracker (MTM)"},
      {0, "MMD0", "OctaMED (MED)"},
      {0, "MMD1", "OctaMED (MED)"},
      {0, "MMD2", "OctaMED (MED)"},
      {0, "MMD3", "OctaMED (MED)"},
      {0, "OKTASONG", "Oktalyzer (OKT)"},
      {0, "MAS_UTrack_V00", "UltraTracker (ULT)"},
      {0, "FAR\xFE", "Farandole (FAR)"},
      {0, "DBM0", "DigiBooster Pro (DBM)"},
      {0, "DIGI Booster module", "DigiBooster (DIGI)"},
      {0, "AMShdr", "Velvet Studio (AMS)"},
      {0, "Extreme", "Extreme's Tracker (AMS)"},
      {0, "ASYLUM Music Format", "Asylum (AMF)"},
      {0, "AMF", "DSMI (AMF)"},
      {0, "DDMF", "X-Tracker (DMF)"},
      {0, "DMDL", "Digitrakker (MDL)"},
      {0, "DSMF", "DSIK (DSM)"},
      {0, "GDM\xFE", "General DigiMusic (GDM)"},
      {0, "MT20", "MadTracker 2 (MT2)"},
      {0, "PSM ", "Epic MegaGames MASI (PSM)"},
      {0, "PSM\xFE", "Epic MegaGames MASI (PSM)"},
      {0, "MO3", "MO3"},
      {44, "PTMF", "PolyTracker (PTM)"},
      {60, "IM10", "Imago Orpheus (IMF)"},
      {20, "!Scream!", "Scream Tracker 2 (STM)"},
      {20, "BMOD2STM", "Scream Tracker 2 (STM)"},
  };
  for (const Magic& m : kMagic) {
    if (textAt(f, m.at, m.text)) return m.name;
  }
  // Composer 669: "if" or "JN", a 108-byte message, then at most 64 samples and 128 patterns.
  if ((textAt(f, 0, "if") || textAt(f, 0, "JN")) && f.size() >= 0x1F1 && f[110] <= 64 && f[111] <= 128)
    return "Composer 669 (669)";
  return nullptr;
}

std::string imageOfSong(const Song& song, ModuleImage& out) {
  std::string e = writeMxm(song, out.bytes);
  if (!e.empty()) return e;
  // Taken before finishImage appends the slack, which would otherwise be counted as part of the
  // image.
  out.size = out.bytes.size();
  // out.song is read back from the written image, not copied from the song passed in.
  e = finishImage(out);
  out.rules = out.song.rules = song.rules;  // the image itself does not hold them
  return e;
}

}  // namespace

// Returns an empty string on success, else a message that starts with `name`. The file is taken by
// value so that an MXM's bytes can be moved into the image without a copy.
std::string loadModuleBytes(std::vector<uint8_t> file, const std::string& name, ModuleImage& out) {
  out = ModuleImage{};
  std::string e;
  const std::string where = name + ": ";
  // Four bytes are compared, so the zero that ends the literal must be in the file too.
  if (file.size() >= 4 && std::memcmp(file.data(), "MXM", 4) == 0) {
    const EmbeddedFile* show = FindEmbeddedFile("music.mxm");
    // A byte-for-byte copy of the embedded module is built like the show's own, with its
    // synthesised samples. Equal sizes are checked first, which keeps memcmp within both buffers.
    if (show && show->size == file.size() && std::memcmp(show->bytes, file.data(), file.size()) == 0) {
      e = showImage(out);
      return e.empty() ? e : where + e;
    }
    // The size must be read before the move empties `file`.
    out.size = file.size();
    out.bytes = std::move(file);
    e = finishImage(out);
    return e.empty() ? e : where + e;
  }
  for (const PlayableFormat& format : kPlayable) {
    if (!format.recognise(file.data(), file.size())) continue;
    if (!format.read) return where + format.name + " modules are not supported";
    Song song;
    // The reader's warnings go straight into `out`, and imageOfSong leaves them there.
    e = format.read(file.data(), file.size(), song, out.warnings);
    if (e.empty()) e = imageOfSong(song, out);
    return e.empty() ? e : where + e;
  }
  // This `name` hides the parameter, but `where` already holds the file's name: "a.it: Impulse
  // Tracker (IT) modules are not supported".
  if (const char* name = unsupportedFormat(file)) return where + name + " modules are not supported";
  return where + "not a module this program reads (MXM, XM, MOD or S3M)";
}
