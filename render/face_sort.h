// The depth order of a mesh's faces: the one sort every mesh scene draws by.
#pragma once
#include <cstdint>

#include "render/mesh.h"

// Hoare-partition quicksort of faceOrder entries lo..hi by the depth of the face each names;
// exchanges face members only. Faces of equal depth keep the order this scheme gives them.
// A range outside 0..faceCount-1 is left alone.
void SortFacesByDepth(Mesh& mesh, int32_t lo, int32_t hi);
