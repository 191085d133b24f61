// demo-bench as a function, so that the browser page's bench mode runs the same code.
#pragma once

// Runs demo-bench with its command line (`--json` or nothing); prints the figures on
// standard output, one clear line on standard error for bad use. Returns the exit code.
int DemoBenchMain(int argc, char** argv);
