// Text drawing: one textured quad per glyph from glyph strings, and the
// layout rules of the text layer's lines. Render's own header; the text layer
// itself is in render/render.h.
#pragma once

#include <cstdint>

// Draws string one glyph quad after the other: the first centred on (x, y),
// each next one advance further right, every one scale times the cell.
// colour (ARGB) goes to the texture factor. Expects the projection transform
// and the text pass's stage states to be set.
void drawText(float x, float y, float advance, float scale, const uint8_t* string, uint32_t colour);

// x of the first glyph of a menu line with leading byte lead at zoom.
float menuLineX(int8_t lead, float zoom);
// caption: controller symbol (for controller 4 + s, the pad symbol and the
// pad's number s + 1), the last four decimal digits of score (of its
// magnitude), glyphEnd.
void fillScoreCaption(uint8_t caption[7], uint8_t controller, int32_t score);
// The intro title's grey, fading as the camera comes in, opaque.
uint32_t titleColour(float cameraDistance);
