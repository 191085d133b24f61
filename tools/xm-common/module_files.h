// Module files for the tools: reading MXM or XM input into a playable MXM image, the show's
// own module image, and output files that appear whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/xm-common/song.h"

constexpr size_t kMaxInputFileBytes = size_t{64} << 20;
constexpr size_t kImageSlack = 16;  // zero bytes behind an image for reads past a sample's end

// A module ready for the player: `bytes` holds the image followed by kImageSlack zeros,
// `size` the image alone; `song` is the same module read back (checked).
struct ModuleImage {
    std::vector<uint8_t> bytes;
    size_t size = 0;
    Song song;
    bool fromXm = false;
    std::vector<std::string> warnings;  // what plays other than the file's tracker plays it, one line each
};

// The show's module image: the stored module in a 1 MiB zero-filled block with its
// synthesised samples. Empty on success, else one line.
std::string loadShowModule(ModuleImage& out);

// Reads an MXM, XM or S3M file (told apart by their headers); XM and S3M files are
// converted into an MXM image. The show's stored module (data/music.mxm) is given its synthesised samples.
std::string loadModuleFile(const char* path, ModuleImage& out);

// The whole file, at most `limit` bytes. Empty on success, else one line.
std::string readWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out);

// A file written under a temporary name beside its destination and renamed into place on
// commit; dropped without a trace when not committed (or when any write failed).
class AtomicFile {
public:
    ~AtomicFile();
    bool open(const std::string& path);
    bool write(const void* data, size_t bytes);
    bool commit();
    void discard();
    const std::string& error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_, temp_, error_;
};

// Writes the bytes to `path` atomically. Empty on success, else one line.
std::string writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
