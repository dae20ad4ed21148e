/*
 * Keeps the material and point light that every pass shares, sets the light up and builds the glow
 * and font textures at start-up, and gives the device the camera's view transform with the
 * constant projection.
 */
#include "render/scene.h"

#include "render/render.h"
#include "render/textures.h"

Material sceneMaterial{};
Light ballLight{};

void initScene()
{
    ballLight = Light{};
    ballLight.type = LightPoint;
    ballLight.specular = {0.03f, 0.04f, 0.08f, 0.0f};
    ballLight.attenuation2 = 0.5f;
    ballLight.range = 2.0f;

    makeGlowTexture();
    makeFontTextures();
}

Matrix viewMatrixFor(const Vector3& cameraOffset, const Vector3& cameraEye)
{
    Vector3 f = cameraOffset;
    vectorScale(f, -1.0f);
    vectorNormalize(f);
    // Mirrored left to right against the usual look-at; the camera-relative
    // paddle controls match this.
    Vector3 r{-f.z, 0.0f, f.x};
    vectorNormalize(r);
    Vector3 u;
    // r is horizontal and perpendicular to the unit f, so this up axis is unit length whenever r
    // is not zero.
    vectorCross(u, r, f);

    Matrix m{};
    m._11 = r.x, m._12 = u.x, m._13 = f.x;
    m._21 = r.y, m._22 = u.y, m._23 = f.y;
    m._31 = r.z, m._32 = u.z, m._33 = f.z;
    // The axes sit in the columns, so a row vector times m gives its distances from the eye along
    // r, u and f.
    m._41 = -float(vectorDot(cameraEye, r));
    m._42 = -float(vectorDot(cameraEye, u));
    m._43 = -float(vectorDot(cameraEye, f));
    m._44 = 1.0f;
    return m;
}

void setCameraTransforms(const Vector3& cameraOffset, const Vector3& cameraEye)
{
    graphicsDevice->setTransform(TransformView, viewMatrixFor(cameraOffset, cameraEye));
    graphicsDevice->setTransform(TransformProjection, projectionMatrix);
}

void applySceneMaterial()
{
    graphicsDevice->setMaterial(sceneMaterial);
}
