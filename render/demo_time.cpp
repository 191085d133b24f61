// The process-wide DemoTime, kept below the effects that read it.
#include "render/demo_time.h"

int32_t DemoTime;
