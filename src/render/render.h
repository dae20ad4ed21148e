// What the renderer offers: the draw passes of a frame and the pieces of its
// text layer, each drawing what it is handed through the graphics device.
//
// The renderer knows nothing of the game. Every pass reads only its
// arguments (and the renderer's own meshes, textures, light and material)
// and changes no state of play; the frame (game/frame.cpp) decides what is
// drawn, in which order, and which game steps run between the draws.
//
// There is no depth buffer, so the order of the passes alone decides what
// covers what; every pass after the arena blends onto the picture. Device
// states persist from pass to pass and from frame to frame, and each piece
// below says what it relies on. A frame calls them in this order:
//   clearFrame (before beginScene), setFrameStates, setCameraTransforms,
//   drawArenaPass, beginPaddlesPass, drawPaddle x6, drawReflectionsPass,
//   drawBallAndStars, [drawExplosion], drawSparks, drawBonus,
//   beginTextPass, [drawTitle | drawBonusCaption], beginTextOverlay,
//   [drawMenuBackdrop], useGlyphAlpha, [drawStatusLine, drawScore...],
//   [drawGoodbyeText], [drawMenuLine...], setClosingStates.
//
// Glyph strings are those of data/data.h. Text coordinates: a glyph drawn at
// (x, y) with scale 1 is a 0.18 x 0.25 cell centred there; x runs from -2
// (left edge) to +2 (right edge), y from -4/3 (bottom) to +4/3 (top).
//
// Threads: game thread only; initScene at start-up, before it exists. No
// device result is tested: a failed call only spoils that frame's picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/graphics_device.h"
#include "render/vector.h"

// Renderer start-up, once, after the device exists: the ball's light, the glow
// texture, then the 54 glyph textures.
void initScene();

// --- The scene ---

// Clears the target to black (colour only). Before beginScene.
void clearFrame();
// After a successful beginScene: clamp addressing, specular on, no culling.
void setFrameStates();
// View transform of an eye at cameraEye looking along -cameraOffset, and the
// constant projection.
void setCameraTransforms(const Vector3& cameraOffset, const Vector3& cameraEye);
// The arena box: dark blue faces, bright blue edges, lit by the ball's light,
// which moves to ballPosition. Relies on the texture the closing states
// unbound and on the world transform the previous frame left (identity).
void drawArenaPass(const Vector3& ballPosition);
// Before the six drawPaddle calls: the paddles' material has no blue.
void beginPaddlesPass();
// The paddle of wall 0..5 (+x, -x, +y, -y, +z, -z): the unit box squeezed to
// 0.03 across its wall and `size` along it, centred on `centre`, in the
// owner's red and green.
void drawPaddle(int wall, const Vector3& centre, float size, float red, float green);
// The ball's glow mirrored onto each of the six walls toward the eye; with
// ballShown false only the pass's states are set. Its texture stage's second
// colour argument is what the previous frame's text pass left.
void drawReflectionsPass(const Vector3& ballPosition, const Vector3& cameraEye, bool ballShown);
// Point sprites of the glow texture, added to the picture: the ball twice
// (when shown) at the 64-pixel cap, then `count` stars at 3.75 pixels.
// Draws straight from ballPosition and stars.
void drawBallAndStars(const Vector3& ballPosition, bool ballShown, const Vector3* stars, int count);
// The game-over explosion's `count` particles, smaller as gameOverTimer grows.
void drawExplosion(const Vector3* particles, int count, float gameOverTimer);
// The two groups of 128 sparks (sparks 0-127 and 128-255), each at its size.
void drawSparks(const Vector3* sparks, const float pointSize[2]);
// The power-up item at `position`, spinning with it, in the colour of `type`
// (red 0 and 1, green 2 and 3, blue 4).
void drawBonus(const Vector3& position, int type);
// Leaves the device as the next frame's arena pass expects it.
void setClosingStates();

// --- The text layer ---

// Glyph states: colour = white texel x text colour, still added to the picture.
void beginTextPass();
// The title and subtitle, 96 / cameraDistance times their size, fading as the
// camera comes in. Shown while cameraDistance is above 2.
void drawTitle(float cameraDistance);
// A caught power-up's caption at age `time` (0 .. 2): it rises and grows.
void drawBonusCaption(float x, float time, const uint8_t* caption, uint32_t colour);
// From here on text is blended by the alpha of its colour.
void beginTextOverlay();
// Darkens the scene behind a menu to about two thirds.
void drawMenuBackdrop();
// From here on each glyph's own alpha cuts out its shape.
void useGlyphAlpha();
// The status line at the bottom of the screen.
void drawStatusLine();
// Player 0..2's score entry at the top: controller symbol and the last four
// digits of score, in the player's red and green. Controllers 0..3 are
// arrows, W/A/S/D, mouse and computer; 4 + s is the pad in slot s, shown
// with its number.
void drawScore(int player, uint8_t controller, int32_t score, float red, float green);
// Under player 0..2's score: pad `pad` (0..3) is unplugged.
void drawPadUnplugged(int player, int pad, float red, float green);
// The closing text with its first line at height `scroll`; lines rise from the
// bottom large and shrink as they go up, each centred.
void drawGoodbyeText(float scroll);
// A menu line (leading byte, then glyphs) at height y, spread by zoom: white
// when selected, grey otherwise.
void drawMenuLine(const uint8_t* line, float y, float zoom, bool selected);
// Lines of plain text, centred on the height centreY, over a darkened
// picture: after the frame's passes (setClosingStates), and it ends with
// setClosingStates again.
void drawNotice(const std::vector<std::string>& lines, float centreY);
// Heights for a notice: the middle of the screen, and below the menu's lines
// (over a game in play, where the menu may be up).
constexpr float noticeMiddle = 0.0f;
constexpr float noticeLow = -1.0f;
// Where a notice goes over a game in play: low on the screen, where the status
// line (not drawn under a notice) would be, and under the menu's
// menuLineCount lines when they reach that far; when it does not fit there,
// in the menu's place, which is then not drawn.
struct NoticePlace {
    float centreY;
    bool hidesMenu;
};
NoticePlace placeNotice(uint32_t menuLineCount, const std::vector<std::string>& lines);
