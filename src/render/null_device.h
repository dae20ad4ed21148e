// A graphics device that takes every call and draws nothing: frames run
// through it as the game runs them, where nothing is to be seen (long runs in
// tests, the step's measurements).
#pragma once

#include "render/graphics_device.h"

struct NullDevice : GraphicsDevice {
    void clear(uint32_t) override {}
    bool beginScene() override { return true; }
    void endScene() override {}
    bool present() override { return true; }
    void setTransform(TransformKind, const Matrix&) override {}
    void setMaterial(const Material&) override {}
    void setLight(uint32_t, const Light&) override {}
    void lightEnable(uint32_t, bool) override {}
    void setRenderState(RenderState, uint32_t) override {}
    void setTextureStageState(TextureStageState, uint32_t) override {}
    Texture* createTexture(int32_t, int32_t, TextureFormat) override { return nullptr; }
    bool lockTexture(Texture*, LockedRect&) override { return false; }
    void unlockTexture(Texture*) override {}
    void setTexture(Texture*) override {}
    void setVertexFormat(VertexFormat) override {}
    void drawPrimitiveUp(PrimitiveType, uint32_t, const void*, uint32_t) override {}
};
