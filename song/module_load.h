// Modules for the tools: MXM, XM, MOD or S3M bytes into a playable MXM image, and the
// show's own module image.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "song/song.h"

constexpr size_t kMaxInputFileBytes = size_t{64} << 20;
constexpr size_t kImageSlack = 16;  // zero bytes behind an image for reads past a sample's end

// A module ready for the player: `bytes` holds the image followed by kImageSlack zeros,
// `size` the image alone; `song` is the same module read back (checked).
struct ModuleImage {
  std::vector<uint8_t> bytes;
  size_t size = 0;
  Song song;
  PlayRules rules = kRulesNone;       // the reader's rules for the player (setRules before startSong)
  std::vector<std::string> warnings;  // what of the file plays otherwise or not at all
};

// A reader of one tracker format into a song (checkSong holds on success). Empty on
// success, else one line saying why nothing plays. Each line added to `warnings` names one
// kind of thing that plays differently or is missing while the rest plays.
using SongReader = std::string (*)(const uint8_t* bytes, size_t size, Song& song,
                                   std::vector<std::string>& warnings);

// The show's module image: the stored module in a 1 MiB zero-filled block with its
// synthesised samples. Empty on success, else one line.
std::string loadShowModule(ModuleImage& out);

// Reads a module from its bytes; its format is told by its header. MXM is taken as it is
// (the show's stored module, data/music.mxm, with its synthesised samples); XM, MOD and S3M
// are read into a song and laid out as an MXM image. Other tracker formats that are
// recognised are refused with a line naming them. `name` (the file's) begins every line.
std::string loadModuleBytes(std::vector<uint8_t> file, const std::string& name, ModuleImage& out);
