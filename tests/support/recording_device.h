// A graphics device that draws nothing and remembers every call, so tests can
// check what a frame asks of the device and in which order.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/graphics_device.h"

struct RecordedCall {
    enum Kind {
        Clear,
        BeginScene,
        EndScene,
        Present,
        SetTransform,
        SetMaterial,
        SetLight,
        LightEnable,
        SetRenderState,
        SetTextureStageState,
        CreateTexture,
        LockTexture,
        UnlockTexture,
        SetTexture,
        SetVertexFormat,
        DrawPrimitiveUp,
    };
    Kind kind;
    uint32_t a = 0;                // colour, transform kind, state, light index, format, primitive type ...
    uint32_t b = 0;                // state value, enable flag, primitive count, texture size ...
    uint32_t c = 0;                // stride, texture height
    const void* pointer = nullptr; // vertices or texture
    Matrix matrix{};
    Material material{};
    Light light{};
};

struct RecordingTexture {
    int32_t width;
    int32_t height;
    TextureFormat format;
    std::vector<uint16_t> texels; // the top level, row after row
};

struct RecordingDevice : GraphicsDevice {
    std::vector<RecordedCall> calls;
    std::vector<RecordingTexture*> textures;
    bool failBeginScene = false;
    bool failCreateTexture = false;
    // Called with each call as it arrives, before it is added to calls: a test
    // can look at the state of play at that moment.
    std::function<void(const RecordedCall&)> onCall;

    ~RecordingDevice() override;

    void clear(uint32_t colour) override;
    bool beginScene() override;
    void endScene() override;
    bool present() override;
    void setTransform(TransformKind kind, const Matrix& matrix) override;
    void setMaterial(const Material& material) override;
    void setLight(uint32_t index, const Light& light) override;
    void lightEnable(uint32_t index, bool enable) override;
    void setRenderState(RenderState state, uint32_t value) override;
    void setTextureStageState(TextureStageState state, uint32_t value) override;
    Texture* createTexture(int32_t width, int32_t height, TextureFormat format) override;
    bool lockTexture(Texture* texture, LockedRect& locked) override;
    void unlockTexture(Texture* texture) override;
    void setTexture(Texture* texture) override;
    void setVertexFormat(VertexFormat format) override;
    void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override;

    static RecordingTexture* texels(Texture* texture) { return reinterpret_cast<RecordingTexture*>(texture); }
    // Calls of one kind, in order.
    std::vector<RecordedCall> callsOf(RecordedCall::Kind kind) const;
    // A one-word-per-call summary ("Clear BeginScene SetRenderState ..."), handy in failure messages.
    std::string summary() const;

private:
    void record(const RecordedCall& call);
};
