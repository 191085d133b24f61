// demo-bench: frame cost of the whole show per segment, headless, and the player's speed.
#include "hosts/show_bench.h"

int main(int argc, char** argv) { return DemoBenchMain(argc, argv); }
