// Entry point of the show: no arguments are read; the exit code is 0 on every path.
#include "app/shell.h"

int main() { return RunShow(); }
