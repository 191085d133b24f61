// The process-wide render settings and their start values.
#include "render/render_settings.h"

float FocalLength = 0.0f;
float VerticalScale = 1.0f;
int32_t BackfaceInvert = 0;
int32_t PlanarTextureScale = 1280;
