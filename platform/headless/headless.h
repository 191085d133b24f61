// Controls of the headless backend, for tests and offline tools: what the platform
// calls see (events, ticks, offered display depths, injected failures) and what they
// did (set-up calls in order, back buffer bytes, flips, sound ring bytes, messages).
// One process-wide record; HeadlessReset returns it to a fresh start.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/window.h"

constexpr int kHeadlessScreenBytes = 640 * 480 * 4;

struct HeadlessDisplay {
  // Set by the caller.
  std::vector<int> depthsOffered{15, 16, 24, 32};
  bool failCreateDevice = false, failTakeScreen = false, failCreateFlipChain = false,
       failGetBackBuffer = false, failQueryPixelFormat = false;
  bool failLock = false, failUnlock = false, failFlip = false;
  // Seen by the caller.
  int depth = 0;                // bits per pixel of the mode that is set, 0 for none
  bool deviceHeld = false, screenTaken = false;
  int surfacesHeld = 0;         // primary and back buffer, created minus released
  int locks = 0, unlocks = 0, flips = 0;
  uint8_t backBuffer[kHeadlessScreenBytes] = {};  // the back buffer's memory, packed rows
};

struct HeadlessSound {
  // Set by the caller (any thread).
  std::atomic<bool> failOpen{false}, failCreate{false}, failPlay{false}, failLock{false};
  std::atomic<bool> lost{false};           // position and lock report Lost while set
  std::atomic<bool> restoreFails{false};   // restore reports Lost and leaves `lost` set
  // Seen by the caller.
  std::atomic<bool> deviceOpen{false}, streamCreated{false}, playing{false};
  std::atomic<uint32_t> playPosition{0};   // byte offset, moved by HeadlessAdvanceSound
  std::atomic<int> restores{0};
  uint8_t ring[65536] = {};                // the stream ring as written
};

struct HeadlessPlatform {
  std::atomic<uint32_t> ticks{0};          // what TickCount returns
  std::atomic<uint32_t> ticksStep{0};      // added to `ticks` after each TickCount
  bool failWindow = false;                 // OpenPlatformWindow returns null
  bool failAllocation = false;             // AllocatePages returns null
  std::deque<WindowEvent> events;          // waiting window events, oldest first
  void (*onPoll)() = nullptr;              // run at the start of every window poll, so a
                                           // test can act on a show that is running
  int pointerHides = 0, pointerShows = 0;
  std::vector<std::string> calls;          // window, pointer, display set-up/teardown calls
  std::vector<std::string> debugMessages;  // everything written to DebugOutput
  HeadlessDisplay display;
  HeadlessSound sound;
};

extern HeadlessPlatform Headless;

// Back to the state of a fresh process (no window, nothing held, defaults offered).
void HeadlessReset();
// Moves the play position on by `bytes` (wrapping in the ring) while the stream plays.
void HeadlessAdvanceSound(uint32_t bytes);
