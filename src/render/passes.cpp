// The draw passes of the scene: arena, paddles, wall reflections, points and
// the power-up item, with the frame states around them.
#include <cmath>

#include "render/meshes.h"
#include "render/render.h"
#include "render/scene.h"
#include "render/textures.h"

namespace {

constexpr float paddleThickness = 0.03f;
constexpr float bonusSize = 0.125f;
constexpr int sparkGroup = 128;

// One face of the current pair: the glow spot where the ball mirrors toward
// the eye. side: -1 or +1, the face's place on its axis; n, p, q: the ball
// across the pair, along the texture's v and along its u; en, ep, eq: the eye
// likewise. Draws the face currentBatch points at, then moves it on.
void drawWallReflection(Matrix& transform, float side, float n, float p, float q, float en, float ep, float eq)
{
    // c grows from 0.49 to 4.41 as the ball nears this face: the spot
    // shrinks and brightens.
    const float k = 0.7f * (2.0f + side * n);
    const float c = k * k;
    const uint32_t alpha = uint32_t(std::lrint(9.0f * c * c)) & 0xFF;
    graphicsDevice->setRenderState(RenderTextureFactor, alpha << 24);

    // Where the line from the ball to the eye's mirror image crosses the face.
    const float t = (side - n) / (2.0f * side - n - en);
    transform._11 = c;
    transform._22 = c;
    transform._31 = 0.5f - 0.5f * c * (q - (q - eq) * t);
    transform._32 = 0.5f - 0.5f * c * (p - (p - ep) * t);
    graphicsDevice->setTransform(TransformTexture0, transform);
    drawCurrentBatch();

    currentBatch.vertices = static_cast<const BoxVertex*>(currentBatch.vertices) + boxFaceVertices;
}

void drawPoints(const Vector3* points, int count)
{
    graphicsDevice->drawPrimitiveUp(PrimitivePointList, uint32_t(count), points, sizeof(Vector3));
}

} // namespace

void clearFrame()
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

void drawArenaPass(const Vector3& ballPosition)
{
    sceneMaterial.emissive = {0.01f, 0.01f, 0.25f, 0.0f};
    sceneMaterial.specular = {0.5f, 1.0f, 1.0f, 0.0f};
    sceneMaterial.power = 0.5f;
    applySceneMaterial();

    ballLight.position = ballPosition;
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

void beginPaddlesPass()
{
    sceneMaterial.emissive.b = 0.0f;
}

void drawPaddle(int wall, const Vector3& centre, float size, float red, float green)
{
    Matrix m{};
    m._11 = m._22 = m._33 = size;
    float* const thickness[3] = {&m._11, &m._22, &m._33};
    *thickness[wall / 2] = paddleThickness;
    m._41 = centre.x, m._42 = centre.y, m._43 = centre.z;
    m._44 = 1.0f;
    graphicsDevice->setTransform(TransformWorld, m);

    sceneMaterial.emissive.r = red;
    sceneMaterial.emissive.g = green;
    drawBox();
}

void drawReflectionsPass(const Vector3& ballPosition, const Vector3& cameraEye, bool ballShown)
{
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

    currentBatch.primitiveType = PrimitiveTriangleStrip;
    currentBatch.primitiveCount = 2;
    currentBatch.stride = sizeof(BoxVertex);
    currentBatch.vertices = boxFaces;

    if (!ballShown)
        return;
    Matrix transform{};
    transform._44 = 1.0f;
    const Vector3& b = ballPosition;
    const Vector3& e = cameraEye;
    // Pairs in the face order y, x, z, the negative face first; q maps to the
    // texture's u, p to its v.
    drawWallReflection(transform, -1, b.y, b.z, b.x, e.y, e.z, e.x);
    drawWallReflection(transform, +1, b.y, b.z, b.x, e.y, e.z, e.x);
    drawWallReflection(transform, -1, b.x, b.z, b.y, e.x, e.z, e.y);
    drawWallReflection(transform, +1, b.x, b.z, b.y, e.x, e.z, e.y);
    drawWallReflection(transform, -1, b.z, b.x, b.y, e.z, e.x, e.y);
    drawWallReflection(transform, +1, b.z, b.x, b.y, e.z, e.x, e.y);
}

void drawBallAndStars(const Vector3& ballPosition, bool ballShown, const Vector3* stars, int count)
{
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
    if (ballShown) {
        // Twice, for twice the brightness.
        drawPoints(&ballPosition, 1);
        drawPoints(&ballPosition, 1);
    }

    // Stars: a fixed 3.75 pixels at 480 lines.
    graphicsDevice->setRenderState(RenderPointScaleA, floatBits(1.0f));
    graphicsDevice->setRenderState(RenderPointScaleB, floatBits(0.0f));
    graphicsDevice->setRenderState(RenderPointSize, floatBits(0.0078125f));
    drawPoints(stars, count);
}

void drawExplosion(const Vector3* particles, int count, float gameOverTimer)
{
    graphicsDevice->setTransform(TransformWorld, identityMatrix);
    graphicsDevice->setRenderState(RenderPointSize, floatBits(0.04f / (2.0f * gameOverTimer + 1.0f)));
    drawPoints(particles, count);
    graphicsDevice->setTransform(TransformWorld, identityMatrix);
}

void drawSparks(const Vector3* sparks, const float pointSize[2])
{
    graphicsDevice->setRenderState(RenderPointSize, floatBits(pointSize[0]));
    drawPoints(sparks, sparkGroup);
    graphicsDevice->setRenderState(RenderPointSize, floatBits(pointSize[1]));
    drawPoints(sparks + sparkGroup, sparkGroup);
}

void drawBonus(const Vector3& position, int type)
{
    graphicsDevice->setTexture(nullptr);

    // The item spins as it moves.
    const float a = float(sine(16.0f * position.x));
    const float b = cosine(16.0f * position.x);
    const float c = float(sine(16.0f * position.y));
    const float d = cosine(16.0f * position.y);
    const float s = bonusSize;
    Matrix m;
    m._11 = s * b, m._12 = -s * a * d, m._13 = s * a * c, m._14 = 0.0f;
    m._21 = s * a, m._22 = s * b * d, m._23 = -s * b * c, m._24 = 0.0f;
    m._31 = 0.0f, m._32 = s * c, m._33 = s * d, m._34 = 0.0f;
    m._41 = position.x, m._42 = position.y, m._43 = position.z, m._44 = 1.0f;
    graphicsDevice->setTransform(TransformWorld, m);

    // Red for types 0 and 1, green for 2 and 3, blue for 4; nothing but the
    // emissive colour.
    Material material{};
    float* const channels[3] = {&material.emissive.r, &material.emissive.g, &material.emissive.b};
    const int channel = type >> 1;
    if (channel >= 0 && channel < 3)
        *channels[channel] = 0.5f;
    graphicsDevice->setMaterial(material);

    // Format XYZ, light off, no texture: the item shows its emissive colour.
    currentBatch.primitiveType = PrimitiveTriangleFan;
    currentBatch.primitiveCount = 3;
    currentBatch.vertices = bonusPyramid;
    currentBatch.stride = sizeof(Vector3);
    drawCurrentBatch();

    applySceneMaterial();
    graphicsDevice->setTransform(TransformWorld, identityMatrix);
}

void setClosingStates()
{
    graphicsDevice->setVertexFormat(FormatXyzNormal);
    graphicsDevice->setTexture(nullptr);
}
