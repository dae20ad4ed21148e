/*
 * Implements every GraphicsDevice call by appending a RecordedCall through record, which first
 * hands the call to onCall. Textures are RecordingTexture objects owned by the device and handed
 * out as Texture pointers. lockTexture exposes their texel vectors, and callsOf and summary read
 * the call list back.
 */
#include "support/recording_device.h"

namespace {

const char* kindName(RecordedCall::Kind kind)
{
    // Indexed by the Kind value, so this list has to keep the order of RecordedCall::Kind.
    static const char* const names[] = {
        "Clear",          "BeginScene",           "EndScene",        "Present",
        "SetTransform",   "SetMaterial",          "SetLight",        "LightEnable",
        "SetRenderState", "SetTextureStageState", "CreateTexture",   "LockTexture",
        "UnlockTexture",  "SetTexture",           "SetVertexFormat", "DrawPrimitiveUp",
    };
    return names[kind];
}

} // namespace

RecordingDevice::~RecordingDevice()
{
    // Deletes every texture createTexture made, so Texture pointers from this device dangle once
    // the device is destroyed.
    for (RecordingTexture* t : textures)
        delete t;
}

void RecordingDevice::clear(uint32_t colour)
{
    record({RecordedCall::Clear, colour});
}

bool RecordingDevice::beginScene()
{
    // The call's a field is 1 for a scene that began and 0 when failBeginScene made it fail.
    record({RecordedCall::BeginScene, failBeginScene ? 0u : 1u});
    return !failBeginScene;
}

void RecordingDevice::endScene()
{
    record({RecordedCall::EndScene});
}

bool RecordingDevice::present()
{
    record({RecordedCall::Present});
    return true;
}

void RecordingDevice::setTransform(TransformKind kind, const Matrix& matrix)
{
    RecordedCall call{RecordedCall::SetTransform, kind};
    call.matrix = matrix;
    record(call);
}

void RecordingDevice::setMaterial(const Material& material)
{
    RecordedCall call{RecordedCall::SetMaterial};
    call.material = material;
    record(call);
}

void RecordingDevice::setLight(uint32_t index, const Light& light)
{
    RecordedCall call{RecordedCall::SetLight, index};
    call.light = light;
    record(call);
}

void RecordingDevice::lightEnable(uint32_t index, bool enable)
{
    record({RecordedCall::LightEnable, index, enable ? 1u : 0u});
}

void RecordingDevice::setRenderState(RenderState state, uint32_t value)
{
    record({RecordedCall::SetRenderState, state, value});
}

void RecordingDevice::setTextureStageState(TextureStageState state, uint32_t value)
{
    record({RecordedCall::SetTextureStageState, state, value});
}

Texture* RecordingDevice::createTexture(int32_t width, int32_t height, TextureFormat format)
{
    // Recorded before the failure check, so a failed creation still appears in calls. Format goes
    // in a, width in b and height in c.
    record({RecordedCall::CreateTexture, format, uint32_t(width), uint32_t(height)});
    if (failCreateTexture)
        return nullptr;
    // Texels start zeroed, one 16-bit value per texel.
    auto* t = new RecordingTexture{width, height, format, std::vector<uint16_t>(size_t(width) * height)};
    textures.push_back(t);
    // The Texture pointer is the RecordingTexture itself, which texels converts back.
    return reinterpret_cast<Texture*>(t);
}

bool RecordingDevice::lockTexture(Texture* texture, LockedRect& locked)
{
    RecordedCall call{RecordedCall::LockTexture};
    call.pointer = texture;
    record(call);
    RecordingTexture* t = texels(texture);
    locked.bits = t->texels.data();
    // Two bytes per texel and no row padding: a texture 16 texels wide gets a pitch of 32. Locking
    // always succeeds and assumes the texture came from a RecordingDevice.
    locked.pitch = t->width * 2;
    return true;
}

void RecordingDevice::unlockTexture(Texture* texture)
{
    RecordedCall call{RecordedCall::UnlockTexture};
    call.pointer = texture;
    record(call);
}

void RecordingDevice::setTexture(Texture* texture)
{
    RecordedCall call{RecordedCall::SetTexture};
    call.pointer = texture;
    record(call);
}

void RecordingDevice::setVertexFormat(VertexFormat format)
{
    record({RecordedCall::SetVertexFormat, format});
}

void RecordingDevice::drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride)
{
    RecordedCall call{RecordedCall::DrawPrimitiveUp, type, primitiveCount, stride};
    call.pointer = vertices;
    record(call);
}

std::vector<RecordedCall> RecordingDevice::callsOf(RecordedCall::Kind kind) const
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

std::string RecordingDevice::summary() const
{
    std::string s;
    for (const RecordedCall& c : calls) {
        if (!s.empty())
            s += ' ';
        // Words are separated by single spaces, with none before the first word or after the last.
        s += kindName(c.kind);
    }
    return s;
}

void RecordingDevice::record(const RecordedCall& call)
{
    if (onCall)
        onCall(call);
    calls.push_back(call);
}
