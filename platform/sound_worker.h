// A sound worker: a streaming thread with memory of its own, where threads cannot share
// the main thread's memory (the browser's audio worklet). It runs its own copy of the
// player on its own sound device. All the two sides share is what the main thread sends,
// in order: the module image once, then the song's start and stop, then the shutdown.
// Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>

enum class SoundWorkerCommand : uint32_t {
  Start,     // playerStart(argument) there
  Stop,      // playerStop there
  Shutdown,  // playerShutdown there; the worker takes no further commands
};

// Hands a copy of the module image (`bytes` bytes) to the worker, which runs playerInit on
// it. False when there is no worker to run the sound (no audio output, or a mode of the
// program without sound).
bool OpenSoundWorker(const uint8_t* image, size_t bytes);
// Sends one command; nothing when no worker was opened.
void SendSoundWorker(SoundWorkerCommand command, uint32_t argument);
