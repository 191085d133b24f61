// The millisecond tick counter on Win32. Alone in its file so that a program can link a
// counter of its own in its place.
#include <windows.h>

#include "platform/ticks.h"

uint32_t TickCount() { return GetTickCount(); }
