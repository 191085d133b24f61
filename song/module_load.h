// Module files for the tools: reading MXM, XM, MOD or S3M input into a playable MXM image,
// the show's own module image, and output files that appear whole or not at all.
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
    std::vector<std::string> warnings;  // what of the file plays otherwise or not at all
};

// A reader of one tracker format into a song (checkSong holds on success). Empty on
// success, else one line saying why nothing plays. Each line added to `warnings` names one
// kind of thing that plays differently or is missing while the rest plays.
using SongReader = std::string (*)(const uint8_t* bytes, size_t size, Song& song, std::vector<std::string>& warnings);

// The show's module image: the stored module in a 1 MiB zero-filled block with its
// synthesised samples. Empty on success, else one line.
std::string loadShowModule(ModuleImage& out);

// Reads a module file; its format is told by its header. MXM is taken as it is (the show's
// stored module, data/music.mxm, with its synthesised samples); XM, MOD and S3M are read
// into a song and laid out as an MXM image. Other tracker formats that are recognised are
// refused with a line naming them.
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
