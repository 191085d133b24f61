// The instruments' design, shared with gen-samples, so tests can measure the synthesis against it.
#include "tools/gen-samples/instruments.cpp"
