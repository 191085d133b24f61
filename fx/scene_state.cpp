// The one process-wide scene state record.
#include "fx/scene_state.h"

SceneState Scene;
