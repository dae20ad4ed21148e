#include "render/passes.h"

#include <cmath>

#include "game/bonus.h"
#include "game/game_state.h"
#include "game/rules.h"
#include "render/camera.h"
#include "render/meshes.h"
#include "render/textures.h"
#include "render/vector.h"

Matrix paddleMatrix{};
Matrix reflectionMatrix{};
float reflectionSide = -1.0f;
Matrix bonusMatrix{};
Material bonusMaterial{};

void setFrameStatesBeforeScene()
{
    graphicsDevice->clear(0x00000000);
}

void setFrameStates()
{
    graphicsDevice->setTextureStageState(StageAddressU, AddressClamp);
    graphicsDevice->setTextureStageState(StageAddressV, AddressClamp);
    graphicsDevice->setRenderState(RenderSpecularEnable, 1);
    graphicsDevice->setRenderState(RenderCullMode, CullNone);
}

void drawArenaPass()
{
    sceneMaterial.emissive = {0.01f, 0.01f, 0.25f, 0.0f};
    sceneMaterial.specular = {0.5f, 1.0f, 1.0f, 0.0f};
    sceneMaterial.power = 0.5f;
    applySceneMaterial();

    ballLight.position = gameState.ballPosition;
    graphicsDevice->setLight(0, ballLight);
    graphicsDevice->lightEnable(0, true);

    // source^2 + destination * (1 - source), per channel
    graphicsDevice->setRenderState(RenderAlphaBlendEnable, 1);
    graphicsDevice->setRenderState(RenderSrcBlend, BlendSrcColor);
    graphicsDevice->setRenderState(RenderDestBlend, BlendInvSrcColor);

    // No texture is bound (the closing states unbound it), so the stage passes
    // the lit vertex colour through.
    graphicsDevice->setTextureStageState(StageTextureTransformFlags, TextureTransformCount2);
    graphicsDevice->setTextureStageState(StageColorOp, OpSelectArg1);

    // The world transform is the identity the previous frame's item pass left.
    drawBox();
}

void drawPaddlesPass()
{
    GameState& g = gameState;
    sceneMaterial.emissive.b = 0.0f;
    for (int wall = 0; wall < wallCount; ++wall) {
        const PaddleAssignment assign = g.paddleAssign[wall];
        const PaddleControl& control = g.paddleControl[assign.controller];
        const float size = g.playerSize[assign.owner];
        const float normal = g.paddleWall[wall].normalPos;
        Matrix& m = paddleMatrix;
        float* thickness;
        switch (wall / 2) {
        case 0: // x walls
            m._22 = size, m._33 = size;
            m._41 = normal, m._42 = control.yForXZWalls, m._43 = control.zForXWalls;
            thickness = &m._11;
            break;
        case 1: // y walls
            m._11 = size, m._33 = size;
            m._41 = control.xForYWalls, m._42 = normal, m._43 = control.zForYWalls;
            thickness = &m._22;
            break;
        default: // z walls
            m._11 = size, m._22 = size;
            m._41 = control.xForZWalls, m._42 = control.yForXZWalls, m._43 = normal;
            thickness = &m._33;
            break;
        }
        m._44 = 1.0f;
        // The catch test sees the centre and the size as they stand; a catch
        // changes the owner's size only for the paddles drawn after this one.
        catchBonus(wall, {m._41, m._42, m._43}, size);
        *thickness = 0.03f;
        graphicsDevice->setTransform(TransformWorld, m);

        sceneMaterial.emissive.r = g.playerColour[assign.owner].red;
        sceneMaterial.emissive.g = g.playerColour[assign.owner].green;
        drawBox();
    }
}

void drawWallReflection(float n, float p, float q, float en, float ep, float eq)
{
    const float s = reflectionSide;
    // c grows from 0.49 to 4.41 as the ball nears this face: the spot
    // shrinks and brightens.
    const float k = 0.7f * (2.0f + s * n);
    const float c = k * k;
    const uint32_t alpha = uint32_t(std::lrint(9.0f * c * c)) & 0xFF;
    graphicsDevice->setRenderState(RenderTextureFactor, alpha << 24);

    // Where the line from the ball to the eye's mirror image crosses the face.
    const float t = (s - n) / (2.0f * s - n - en);
    reflectionMatrix._11 = c;
    reflectionMatrix._22 = c;
    reflectionMatrix._31 = 0.5f - 0.5f * c * (q - (q - eq) * t);
    reflectionMatrix._32 = 0.5f - 0.5f * c * (p - (p - ep) * t);
    graphicsDevice->setTransform(TransformTexture0, reflectionMatrix);
    drawCurrentBatch();

    currentBatch.vertices = static_cast<const BoxVertex*>(currentBatch.vertices) + boxFaceVertices;
    reflectionSide = -reflectionSide;
}

void drawReflectionsPass()
{
    const GameState& g = gameState;
    sceneMaterial.emissive = {0.01f, 0.01f, 0.1f, 0.0f};
    applySceneMaterial();

    // Additive from here on, through the points and the power-up item.
    graphicsDevice->setRenderState(RenderSrcBlend, BlendOne);
    graphicsDevice->setRenderState(RenderDestBlend, BlendOne);

    graphicsDevice->setVertexFormat(FormatXyzNormalTex1);
    graphicsDevice->setTexture(glowTexture);
    graphicsDevice->setTransform(TransformWorld, identityMatrix);

    // Glow texel times the texture factor's alpha, plus the ball light's specular.
    graphicsDevice->setTextureStageState(StageColorOp, OpBlendFactorAlpha);
    graphicsDevice->setTextureStageState(StageAlphaArg1, ArgTFactor);
    graphicsDevice->setTextureStageState(StageAlphaOp, OpSelectArg1);

    reflectionMatrix = Matrix{};
    reflectionMatrix._44 = 1.0f;

    currentBatch.primitiveType = PrimitiveTriangleStrip;
    currentBatch.primitiveCount = 2;
    currentBatch.stride = sizeof(BoxVertex);
    currentBatch.vertices = boxFaces;
    reflectionSide = -1.0f;

    if (g.gameOverTimer.load() != 0.0f)
        return;
    const Vector3& b = g.ballPosition;
    const Vector3& e = g.cameraEye;
    // Pairs in the face order y, x, z; q maps to the texture's u, p to its v.
    drawWallReflection(b.y, b.z, b.x, e.y, e.z, e.x);
    drawWallReflection(b.y, b.z, b.x, e.y, e.z, e.x);
    drawWallReflection(b.x, b.z, b.y, e.x, e.z, e.y);
    drawWallReflection(b.x, b.z, b.y, e.x, e.z, e.y);
    drawWallReflection(b.z, b.x, b.y, e.z, e.x, e.y);
    drawWallReflection(b.z, b.x, b.y, e.z, e.x, e.y);
}

void drawPointsPass()
{
    GameState& g = gameState;
    graphicsDevice->setVertexFormat(FormatXyz);
    graphicsDevice->lightEnable(0, false);

    // Every point shows glowTexture, added to the picture.
    graphicsDevice->setRenderState(RenderPointSpriteEnable, 1);
    graphicsDevice->setRenderState(RenderPointScaleEnable, 1);
    graphicsDevice->setTextureStageState(StageColorOp, OpSelectArg1);

    // The ball: scaled with distance, which always reaches the 64-pixel cap.
    graphicsDevice->setRenderState(RenderPointScaleA, floatBits(0.0f));
    graphicsDevice->setRenderState(RenderPointScaleB, floatBits(0.005f));
    graphicsDevice->setRenderState(RenderPointSize, floatBits(0.125f));
    if (g.gameOverTimer.load() == 0.0f) {
        // Twice, for twice the brightness.
        graphicsDevice->drawPrimitiveUp(PrimitivePointList, 1, &g.ballPosition, sizeof(Vector3));
        graphicsDevice->drawPrimitiveUp(PrimitivePointList, 1, &g.ballPosition, sizeof(Vector3));
    }

    // Stars: a fixed 3.75 pixels at 480 lines.
    graphicsDevice->setRenderState(RenderPointScaleA, floatBits(1.0f));
    graphicsDevice->setRenderState(RenderPointScaleB, floatBits(0.0f));
    graphicsDevice->setRenderState(RenderPointSize, floatBits(0.0078125f));
    graphicsDevice->drawPrimitiveUp(PrimitivePointList, starCount, starField, sizeof(Vector3));

    const float timer = g.gameOverTimer.load();
    if (timer > 0.0f) {
        graphicsDevice->setTransform(TransformWorld, identityMatrix);
        graphicsDevice->setRenderState(RenderPointSize, floatBits(0.04f / (2.0f * timer + 1.0f)));
        stepExplosion();
        graphicsDevice->drawPrimitiveUp(PrimitivePointList, explosionCount, g.explosionPosition,
                                        sizeof(Vector3));
        stepGameOverTimer();
        graphicsDevice->setTransform(TransformWorld, identityMatrix);
    }

    // Each group is drawn at its size as it stood before this frame's shrink.
    graphicsDevice->setRenderState(RenderPointSize, floatBits(takeSparkPointSize(0)));
    stepSparks();
    graphicsDevice->drawPrimitiveUp(PrimitivePointList, sparkCount / 2, g.sparkPosition, sizeof(Vector3));
    graphicsDevice->setRenderState(RenderPointSize, floatBits(takeSparkPointSize(1)));
    graphicsDevice->drawPrimitiveUp(PrimitivePointList, sparkCount / 2, g.sparkPosition + sparkCount / 2,
                                    sizeof(Vector3));
}

void drawBonus()
{
    GameState& g = gameState;
    graphicsDevice->setTexture(nullptr);
    relaxPaddleSizes();

    // The item spins as it moves.
    const Vector3 position = g.bonusPosition;
    const float a = float(sine(16.0f * position.x));
    const float b = cosine(16.0f * position.x);
    const float c = float(sine(16.0f * position.y));
    const float d = cosine(16.0f * position.y);
    const float size = 0.125f;
    Matrix& m = bonusMatrix;
    m._11 = size * b, m._12 = -size * a * d, m._13 = size * a * c, m._14 = 0.0f;
    m._21 = size * a, m._22 = size * b * d, m._23 = -size * b * c, m._24 = 0.0f;
    m._31 = 0.0f, m._32 = size * c, m._33 = size * d, m._34 = 0.0f;
    m._41 = position.x, m._42 = position.y, m._43 = position.z, m._44 = 1.0f;
    graphicsDevice->setTransform(TransformWorld, m);

    // Red for types 0 and 1, green for 2 and 3, blue for 4.
    bonusMaterial.emissive.r = bonusMaterial.emissive.g = bonusMaterial.emissive.b = 0.0f;
    float* const channels[3] = {&bonusMaterial.emissive.r, &bonusMaterial.emissive.g,
                                &bonusMaterial.emissive.b};
    const int channel = g.bonusType >> 1;
    if (channel >= 0 && channel < 3)
        *channels[channel] = 0.5f;
    graphicsDevice->setMaterial(bonusMaterial);

    // Format XYZ, light off, no texture: the item shows its emissive colour.
    currentBatch.primitiveType = PrimitiveTriangleFan;
    currentBatch.primitiveCount = 3;
    currentBatch.vertices = bonusPyramid;
    currentBatch.stride = sizeof(Vector3);
    drawCurrentBatch();

    applySceneMaterial();
    graphicsDevice->setTransform(TransformWorld, identityMatrix);
    stepBonus();
}

void setClosingStates()
{
    graphicsDevice->setVertexFormat(FormatXyzNormal);
    graphicsDevice->setTexture(nullptr);
}
