// The triangle-mesh record of the rendering core: object-space geometry and normals, the
// pose a scene writes each frame, and the per-frame transform, projection and depth-order
// results that the drawing routines read. Built once at start-up; never released.
#pragma once
#include <cstdint>

struct Vec3 {
  float x, y, z;
};

// Three vertex indices; their order decides facing and wireframe edges.
struct MeshFace {
  int32_t a, b, c;
};

struct ScreenPoint {
  int32_t x, y;
};

// One entry of the drawing order. `face` of entry k names the face drawn k-th;
// `depth` of entry f holds the depth of face f. Sorting exchanges `face` members only.
struct FaceOrderEntry {
  int32_t face;
  int32_t depth;
};

struct Mesh {
  int32_t vertexCount;
  int32_t faceCount;
  float angleX, angleY, angleZ;  // 1/65536 radian units
  float posX, posY, posZ;        // camera-space translation
  int32_t spriteDivisor;         // default 64
  int32_t spriteBase;            // default 64
  Vec3* vertexNormals;           // [vertexCount], length 256
  Vec3* rotatedNormals;          // [vertexCount]
  Vec3* faceNormals;             // [faceCount], length 256
  Vec3* vertices;                // [vertexCount]
  MeshFace* faces;               // [faceCount]
  Vec3* cameraVertices;          // [vertexCount]
  ScreenPoint* screenPoints;     // [vertexCount]
  FaceOrderEntry* faceOrder;     // [faceCount]
};
