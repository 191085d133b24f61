// The module player, the show's one source of music: init, start, stop and shutdown of the
// sound stream, and the same mixing offline (capture, bench) without a thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "player/loader.h"
#include "player/mixer.h"
#include "player/pcm.h"
#include "player/player_state.h"

constexpr int32_t kPlayerInitOk = -1;  // all bits set
// Frames between a frame's mixing and its being heard: one stream ring.
constexpr uint32_t kPlayerLatencyFrames = 16384;

// Opens the sound device, loads the module in place (image of imageBytes bytes, kept
// allocated and writable by the caller until playerShutdown) and streams silence from a
// thread. kPlayerInitOk on success; 0 on failure, with everything released. A module that
// fails the magic test still gives kPlayerInitOk and stays silent. Main thread.
int32_t playerInit(uint8_t* image, size_t imageBytes);
// Sets the trackers' rules the loaded song is played by (play_rules.h); none after
// playerInit. Call before playerStart; nothing while playing.
void playerSetRules(PlayRules rules);
// Starts the song at an order; nothing while playing or when no module is loaded.
void playerStart(uint32_t order);
// Stops the song (the stream goes on with silence); returns once no mixing of the song
// is under way. Nothing while stopped.
void playerStop();
// Ends the streaming thread (waiting at most 1,000 ms) and releases the sound objects;
// a second call releases nothing.
void playerShutdown();
// The song position of the streaming player, readable from any thread.
SongPosition playerPosition();
// One pass of the streaming thread: renders the span played since the last pass into the
// stream ring. The thread runs one every 20 ms; where no thread can be started (the
// browser's audio worklet) the sound backend's own callback runs them at that pace.
void playerStreamPass();
// Stream passes the thread has completed (each a 20 ms wake-up), for tests and diagnostics.
uint32_t playerStreamPasses();
