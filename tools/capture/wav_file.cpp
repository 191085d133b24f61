// Writing the RIFF WAVE header and the sample data through a temporary name.
#include "tools/capture/wav_file.h"

#include <cerrno>
#include <cstring>

namespace {

// Stores the low byte first, as RIFF requires, and moves the caller's pointer on, so successive
// calls lay out fields back to back. Put32 builds on this: 44100 (0xAC44) becomes 44 AC 00 00.
void Put16(uint8_t*& p, uint32_t v) {
  *p++ = static_cast<uint8_t>(v);
  *p++ = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t*& p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p, v >> 16);
}
void PutTag(uint8_t*& p, const char* tag) {
  std::memcpy(p, tag, 4);
  p += 4;
}

// `what` holds the reason as text before the cleanup runs, since closing and removing the file may
// change errno.
bool Failed(WavFile& wav, std::string* error, const std::string& what) {
  *error = "cannot write " + wav.path + ": " + what;
  AbandonWav(wav);
  return false;
}

}  // namespace

std::string PartialName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(0, base) + "." + path.substr(base) + ".partial";
}

bool OpenWav(WavFile& wav, const std::string& path, int64_t frames, std::string* error) {
  wav = WavFile{};
  wav.path = path;
  // Checked before the sizes are narrowed to 32 bits. The largest count, 1073741814, gives
  // 4294967256 data bytes, and adding 36 still fits. `partial` is empty at this point, so
  // abandoning removes nothing.
  if (frames < 0 || frames > kWavMaxFrames) {
    *error = path + ": the span is too long for a WAV file";
    return false;
  }
  wav.partial = PartialName(path);
  wav.framesDeclared = frames;
  wav.file = std::fopen(wav.partial.c_str(), "wb");
  if (!wav.file) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
  uint8_t header[kWavHeaderBytes];
  uint8_t* p = header;
  PutTag(p, "RIFF");
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
  // samples.
  Put32(p, 36 + dataBytes);
  PutTag(p, "WAVE");
  PutTag(p, "fmt ");
  Put32(p, 16);          // format record size
  Put16(p, 1);           // PCM
  Put16(p, 2);           // channels
  Put32(p, 44100);       // frames per second
  Put32(p, 44100 * 4);   // bytes per second
  Put16(p, 4);           // bytes per frame
  Put16(p, 16);          // bits per sample
  PutTag(p, "data");
  Put32(p, dataBytes);
  if (std::fwrite(header, 1, sizeof header, wav.file) != sizeof header)
    return Failed(wav, error, std::strerror(errno));
  return true;
}

bool WriteWavFrames(WavFile& wav, const int16_t* samples, uint32_t frames, std::string* error) {
  static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "samples are written as they lie");
  // One item is a whole frame of two 16-bit samples, so the result compares directly with
  // `frames`.
  if (std::fwrite(samples, 4, frames, wav.file) != frames) return Failed(wav, error, std::strerror(errno));
  wav.framesWritten += frames;
  return true;
}

bool FinishWav(WavFile& wav, std::string* error) {
  // The header already states the size, so too many frames are refused just like too few.
  if (wav.framesWritten != wav.framesDeclared) return Failed(wav, error, "incomplete sample data");
  const bool flushed = std::fflush(wav.file) == 0;
  // Saved because the fclose that follows may overwrite the flush's reason.
  const int flushErrno = errno;
  const bool closed = std::fclose(wav.file) == 0;
  // The stream is gone even when fclose fails. Clearing it before Failed runs keeps AbandonWav
  // from closing it twice.
  wav.file = nullptr;
  if (!flushed || !closed) return Failed(wav, error, std::strerror(flushed ? errno : flushErrno));
  if (std::rename(wav.partial.c_str(), wav.path.c_str()) != 0) return Failed(wav, error, std::strerror(errno));
  wav.partial.clear();
  return true;
}

void AbandonWav(WavFile& wav) {
  if (wav.file) std::fclose(wav.file);
  wav.file = nullptr;
  if (!wav.partial.empty()) std::remove(wav.partial.c_str());
  wav.partial.clear();
}
