#include "render/camera.h"

#include "game/game_state.h"
#include "render/meshes.h"
#include "render/text.h"
#include "render/textures.h"
#include "render/vector.h"

Matrix viewMatrix{};
Matrix projectionMatrix{1, 0, 0, 0, 0, 1.5f, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1};
Material sceneMaterial{};
Light ballLight{};

void initScene()
{
    ballLight = Light{};
    ballLight.type = LightPoint;
    ballLight.specular = {0.03f, 0.04f, 0.08f, 0.0f};
    ballLight.attenuation2 = 0.5f;
    ballLight.range = 2.0f;

    viewMatrix._14 = viewMatrix._24 = viewMatrix._34 = 0.0f;
    viewMatrix._44 = 1.0f;

    makeGlowTexture();
    makeFontTextures();
    buildStarField();
}

void followBall()
{
    GameState& g = gameState;
    if (g.viewMode.load() == 2) {
        // A point 1.1 from the centre, on the side the ball comes from.
        Vector3 target = g.ballVelocity;
        vectorNormalize(target);
        vectorScale(target, -1.1f);
        g.cameraFocusTarget.store(target);
    }
    vectorSubtract(g.cameraOffset, g.ballPosition, g.cameraFocus);
    vectorNormalize(g.cameraOffset);
    vectorScale(g.cameraOffset, -g.cameraDistance);
    vectorAdd(g.cameraEye, g.cameraFocus, g.cameraOffset);
}

void buildViewMatrix()
{
    const GameState& g = gameState;
    Vector3 f = g.cameraOffset;
    vectorScale(f, -1.0f);
    vectorNormalize(f);
    // Always horizontal; the picture is mirrored left to right against the
    // usual look-at, and the camera-relative paddle controls match this.
    // Straight above or below the ball it stays zero and the frame collapses.
    Vector3 r{-f.z, 0.0f, f.x};
    vectorNormalize(r);
    Vector3 u;
    vectorCross(u, r, f);

    Matrix& m = viewMatrix;
    m._11 = r.x, m._12 = u.x, m._13 = f.x;
    m._21 = r.y, m._22 = u.y, m._23 = f.y;
    m._31 = r.z, m._32 = u.z, m._33 = f.z;
    m._41 = -float(vectorDot(g.cameraEye, r));
    m._42 = -float(vectorDot(g.cameraEye, u));
    m._43 = -float(vectorDot(g.cameraEye, f));
}

void easeCamera()
{
    GameState& g = gameState;
    const float frameMs = float(g.frameMs);

    // Time constant about a quarter of a second.
    Vector3 step;
    vectorSubtract(step, g.cameraFocusTarget.load(), g.cameraFocus);
    vectorScale(step, frameMs / 256.0f);
    vectorAdd(g.cameraFocus, g.cameraFocus, step);
    if (g.cameraDistance > 8.0f)
        vectorScale(g.cameraFocus, 0.125f); // far away, look at the centre

    if (g.menuLevel.load() == MenuIntro) {
        g.cameraDistance = 96.0f;
        g.introTime += g.frameMs;
        if (g.introTime > 8192) {
            g.introTime = 0;
            g.menuLevel.store(MenuPlay);
        }
    } else {
        // Time constant about one second: the zoom into the arena.
        g.cameraDistance += frameMs * (g.cameraDistanceTarget.load() - g.cameraDistance) / 1024.0f;
    }
}

void setViewMode(int mode)
{
    GameState& g = gameState;
    mode &= 3;
    g.viewMode.store(mode);
    g.cameraFocusTarget.store({0.0f, 0.0f, 0.0f});
    writeViewModeDigit(mode);
    switch (mode) {
    case 0:
    case 2: // focus renewed every frame by followBall
        g.cameraDistanceTarget.store(0.125f);
        break;
    case 1:
        g.cameraDistanceTarget.store(1.0f);
        break;
    case 3:
        g.cameraFocusTarget.store({0.0f, 0.0f, -1.0f}); // the centre of the -z wall
        g.cameraDistanceTarget.store(1.0f);
        break;
    }
}

void applySceneMaterial()
{
    graphicsDevice->setMaterial(sceneMaterial);
}
