// The diagnostic channel: fixed messages the user never sees.
#pragma once

// Writes one message (a fixed string, no formatting) as one line of diagnostics.
void DebugOutput(const char* message);
