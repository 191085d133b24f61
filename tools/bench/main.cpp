// demo-bench: frame cost of the whole show per segment, headless, and the player's speed.
#include "tools/bench/bench_main.h"

int main(int argc, char** argv) { return DemoBenchMain(argc, argv); }
