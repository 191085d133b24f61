// Scene resources: the start-up steps that fill the scene state (fx/scene_state.h).
// Each runs once, in this order, before the first frame: AllocateSceneBuffers,
// LoadSceneImages, (the render assets), RenderGreetings.
#pragma once

// Takes every buffer, picture and palette of the scene state as fresh zero-filled memory,
// in a fixed order. False when the system gives no memory; the scene state is then unusable.
bool AllocateSceneBuffers();
// Decodes the credits, title strips, font, backdrop and logo pictures with their palettes,
// builds the font, blurs the backdrop with radius 2 both ways (layerBuffer keeps the
// intermediate) and records the four tiles. A picture missing from the built-in data
// leaves its buffer as it was.
void LoadSceneImages();
// Renders the greetings heading and its seven name lines and blurs the page with radius 2
// both ways (the canvas serves as scratch) into greetingsImage.
void RenderGreetings();
