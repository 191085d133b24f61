// The show's song: sections that follow the scenes, and the notes in them.
#pragma once
#include <string>

#include "tools/gen-music/module_builder.h"
#include "tools/gen-music/song_layout.h"

// The DemoTimes at which the pictures ask for a percussive hit.
extern const int kTitleEvents[41];
extern const int kTileEvents[60];
constexpr int kPulseFirst = 700, kPulseStep = 1270, kPulseEnd = 20000;

// Composes the whole song into `spec` (orders, patterns, channels). Without the hits the
// show's event times stay silent, so a comparison isolates them. Returns an empty string
// on success, otherwise what went wrong.
std::string ComposeSong(ModuleSpec& spec, bool withHits = true);

// The song's sections laid out in time (before any note is placed).
SongLayout ShowSongLayout();
// DemoTimes at which the sections after the first begin, as the pictures change scene.
extern const int kSectionStarts[9];
