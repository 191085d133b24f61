// content-look: draws the stored content with the show's own code, for looking at it:
// a poem line through the text overlay, the greetings page, and the three meshes
// environment-mapped, textured and wire-framed from a few angles. Writes PPM pictures.
// Usage: content-look OUT_FOLDER
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "fx/scene_resources.h"
#include "fx/scene_state.h"
#include "fx/text_overlay.h"
#include "render/lines.h"
#include "render/mesh_transform.h"
#include "render/render_settings.h"
#include "render/scene_assets.h"
#include "render/sprites.h"
#include "render/textured_mesh.h"

namespace {

constexpr int kW = 640, kH = 280;

bool WritePpm(const std::string& path, const uint8_t* pixels, const uint8_t* palette) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << kW << " " << kH << "\n255\n";
  for (int i = 0; i < kW * kH; ++i) out.write(reinterpret_cast<const char*>(palette + 3 * pixels[i]), 3);
  return static_cast<bool>(out);
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "content-look: %s\n", what.c_str());
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs("usage: content-look OUT_FOLDER\n  Writes the show's content as the show's own code draws it into OUT_FOLDER.\n", stdout);
    return 0;
  }
  if (argc != 2) Fail("usage: content-look OUT_FOLDER");
  const std::string dir = argv[1];
  if (!AllocateSceneBuffers()) Fail("no memory");
  LoadSceneImages();
  BuildSceneAssets();
  RenderGreetings();
  BuildTextSchedule();
  uint8_t* canvas = Scene.canvas;

  // Poem lines 1 (light style, on a mid-grey ground) and 6 (dark style, on a light one),
  // sharp and on their way out.
  const struct {
    float time;
    uint8_t ground;
    const char* name;
  } texts[] = {{47000, 110, "poem1_sharp"}, {49300, 110, "poem1_smear"}, {90000, 200, "poem6_sharp"},
               {183000, 60, "poem17_sharp"}, {189500, 0, "credits_lines"}};
  for (const auto& t : texts) {
    std::memset(canvas, t.ground, kW * kH);
    DrawTextOverlay(t.time, canvas);
    if (!WritePpm(dir + "/" + t.name + ".ppm", canvas, Scene.fontPalette)) Fail("cannot write");
  }
  if (!WritePpm(dir + "/greetings.ppm", Scene.greetingsImage, Scene.fontPalette)) Fail("cannot write");

  // The meshes from three poses each.
  std::memset(Assets.maps[0], 200, sizeof(Assets.maps[0]));
  Mesh* meshes[3] = {&Assets.mesh602, &Assets.mesh80, &Assets.mesh350Source};
  const float distance[3] = {1300, 2600, 3400};
  for (int k = 0; k < 3; ++k)
    for (int pose = 0; pose < 3; ++pose) {
      Mesh& m = *meshes[k];
      std::memset(canvas, 0, kW * kH);
      m.angleX = 70000.0f * pose + 15000;
      m.angleY = 120000.0f * pose + 30000;
      m.angleZ = 40000.0f * pose;
      m.posX = m.posY = 0;
      m.posZ = distance[k];
      m.spriteBase = 30;
      m.spriteDivisor = 30;
      VerticalScale = 1.0f;
      BackfaceInvert = 0;
      PlanarTextureScale = 700;
      TransformMesh(m);
      ProjectMesh(m, 340);
      if (k == 0) {
        DrawMeshEnvMapped(m, Assets.maps[1], canvas);
        DrawMeshSpritesAdd(m, 127, Assets.maps[4], canvas);
      } else if (k == 1) {
        DrawMeshEnvMapped(m, Assets.maps[1], canvas);
        DrawMeshSpritesSub(m, 127, Assets.maps[3], canvas);
      } else {
        DrawMeshPlanarTextured(m, Assets.maps[0], canvas);
        DrawMeshWireframe(m, canvas);
      }
      const std::string name = dir + "/show_mesh" + std::to_string(k) + "_" + std::to_string(pose) + ".ppm";
      if (!WritePpm(name, canvas, Scene.backdropPalette)) Fail("cannot write");
    }
  return 0;
}
