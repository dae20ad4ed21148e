/*
 * Turns RecordedCall values into one-line text for test comparisons. The helpers in the anonymous
 * namespace each turn one numeric field into a name, and each falls back to the plain number when
 * a value has no name. DeviceText::line chooses helpers by call kind. DeviceText::pointer names
 * vertex and texture addresses through the blocks registered with name. DeviceText::lines maps a
 * whole call list in order.
 */
#include "support/device_text.h"

#include <cstdio>

namespace {

// Prints with %g, so whole values lose their decimal point and trailing zeros: 1.0f gives "1" and
// 0.25f gives "0.25".
std::string number(float f)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(f));
    return text;
}

std::string renderStateName(uint32_t state)
{
    // The table is indexed by the state number itself, so its order has to follow the RenderState
    // values. States at or above RenderStateCount print as "state" plus the number, such as
    // "state40".
    static const char* const names[] = {
        "Lighting",    "AlphaBlendEnable", "SrcBlend",    "DestBlend",         "SpecularEnable",
        "CullMode",    "TextureFactor",    "PointSize",   "PointSpriteEnable", "PointScaleEnable",
        "PointScaleA", "PointScaleB",      "PointScaleC", "PointSizeMax",
    };
    return state < RenderStateCount ? names[state] : "state" + std::to_string(state);
}

std::string renderStateValue(uint32_t state, uint32_t value)
{
    switch (state) {
    case RenderSrcBlend:
    case RenderDestBlend: {
        // The table is indexed by the blend value itself, with "?" in slot 0. Values above
        // BlendInvSrcAlpha print as decimal numbers.
        static const char* const names[] = {"?", "Zero", "One", "SrcColor", "InvSrcColor", "SrcAlpha", "InvSrcAlpha"};
        return value <= BlendInvSrcAlpha ? names[value] : std::to_string(value);
    }
    case RenderCullMode: {
        // Uses the same scheme as the blend names: slot 0 is "?" and anything above CullCcw prints
        // as a number.
        static const char* const names[] = {"?", "None", "Cw", "Ccw"};
        return value <= CullCcw ? names[value] : std::to_string(value);
    }
    case RenderTextureFactor: {
        // Always prints eight hex digits, so colours compare as text: 0xFF0000 prints as
        // "0x00FF0000".
        char text[16];
        std::snprintf(text, sizeof text, "0x%08X", value);
        return text;
    }
    case RenderPointSize:
    case RenderPointScaleA:
    case RenderPointScaleB:
    case RenderPointScaleC:
    case RenderPointSizeMax:
        // These values go through bitsFloat and then print with %g, so a size reads as a decimal
        // number.
        return number(bitsFloat(value));
    default:
        return std::to_string(value);
    }
}

std::string stageStateName(uint32_t state)
{
    static const char* const names[] = {
        "ColorOp",
        "ColorArg1",
        "ColorArg2",
        "AlphaOp",
        "AlphaArg1",
        "AlphaArg2",
        "AddressU",
        "AddressV",
        "MagFilter",
        "MinFilter",
        "TextureTransformFlags",
    };
    // Uses the same scheme as renderStateName. The table order follows the stage-state values, and
    // anything at or past StageStateCount prints as "stage" plus the number.
    return state < StageStateCount ? names[state] : "stage" + std::to_string(state);
}

std::string stageStateValue(uint32_t state, uint32_t value)
{
    switch (state) {
    case StageColorOp:
    case StageAlphaOp:
        // Each inner case returns a name. An unnamed value breaks out to the decimal fallback at
        // the end, so an op value outside these five prints as its number.
        switch (value) {
        case OpDisable:
            return "Disable";
        case OpSelectArg1:
            return "SelectArg1";
        case OpSelectArg2:
            return "SelectArg2";
        case OpModulate:
            return "Modulate";
        case OpBlendFactorAlpha:
            return "BlendFactorAlpha";
        }
        break;
    case StageColorArg1:
    case StageColorArg2:
    case StageAlphaArg1:
    case StageAlphaArg2: {
        static const char* const names[] = {"Diffuse", "Current", "Texture", "TFactor"};
        if (value <= ArgTFactor)
            return names[value];
        break;
    }
    case StageAddressU:
    case StageAddressV:
        if (value == AddressWrap)
            return "Wrap";
        if (value == AddressClamp)
            return "Clamp";
        break;
    case StageMagFilter:
    case StageMinFilter: {
        static const char* const names[] = {"None", "Point", "Linear"};
        if (value <= FilterLinear)
            return names[value];
        break;
    }
    case StageTextureTransformFlags:
        if (value == TextureTransformDisable)
            return "Disable";
        if (value == TextureTransformCount2)
            return "Count2";
        break;
    }
    return std::to_string(value);
}

std::string primitiveName(uint32_t type)
{
    switch (type) {
    case PrimitivePointList:
        return "PointList";
    case PrimitiveLineList:
        return "LineList";
    case PrimitiveTriangleStrip:
        return "TriangleStrip";
    case PrimitiveTriangleFan:
        return "TriangleFan";
    }
    return std::to_string(type);
}

std::string formatName(uint32_t format)
{
    switch (format) {
    case FormatXyz:
        return "Xyz";
    case FormatXyzNormal:
        return "XyzNormal";
    case FormatXyzTex1:
        return "XyzTex1";
    case FormatXyzNormalTex1:
        return "XyzNormalTex1";
    }
    return std::to_string(format);
}

std::string transformName(uint32_t kind)
{
    static const char* const names[] = {"World", "View", "Projection", "Texture0"};
    // Indexed by the transform kind, so a kind above TransformTexture0 prints as a number.
    return kind <= TransformTexture0 ? names[kind] : std::to_string(kind);
}

std::string colour(const ColourValue& c)
{
    // Prints only red, green and blue, joined by commas without spaces: (1, 0.5, 0) gives
    // "1,0.5,0".
    return number(c.r) + "," + number(c.g) + "," + number(c.b);
}

} // namespace

std::string DeviceText::pointer(const void* p) const
{
    // Null prints as "null", and a non-null address outside every block prints as "?", so a test
    // can tell the two apart.
    if (!p)
        return "null";
    const auto* bytes = static_cast<const char*>(p);
    // Scans every block, not just the nearest key, and returns the first block whose byte range
    // [start, start + size) holds the address.
    for (const auto& [start, block] : blocks) {
        const auto* first = static_cast<const char*>(start);
        if (bytes >= first && bytes < first + block.size) {
            // The element index is the byte offset divided by the stride. A block of 4 vertices of
            // 32 bytes has size 128, so an address 64 bytes in prints as name+2. Only a block of
            // exactly one element, addressed at its start, prints its bare name; the first element
            // of a larger block prints as name+0.
            const size_t index = size_t(bytes - first) / block.stride;
            return index == 0 && block.size == block.stride ? block.name : block.name + "+" + std::to_string(index);
        }
    }
    return "?";
}

std::string DeviceText::line(const RecordedCall& c) const
{
    // Fields are read as RecordingDevice stores them. a holds the state, kind, colour, format or
    // primitive type; b the value, flag, width or count; c the height or stride; pointer the
    // texture or vertices.
    switch (c.kind) {
    case RecordedCall::Clear: {
        char text[32];
        std::snprintf(text, sizeof text, "Clear 0x%08X", c.a);
        return text;
    }
    case RecordedCall::BeginScene:
        return "BeginScene";
    case RecordedCall::EndScene:
        return "EndScene";
    case RecordedCall::Present:
        return "Present";
    case RecordedCall::SetTransform:
        return "Transform " + transformName(c.a);
    case RecordedCall::SetMaterial:
        // Shows only the emissive colour, so materials that differ in other fields print the same
        // line.
        return "Material emissive " + colour(c.material.emissive);
    case RecordedCall::SetLight:
        return "Light " + std::to_string(c.a);
    case RecordedCall::LightEnable:
        return "LightEnable " + std::to_string(c.a) + (c.b ? " on" : " off");
    case RecordedCall::SetRenderState:
        return "RenderState " + renderStateName(c.a) + " " + renderStateValue(c.a, c.b);
    case RecordedCall::SetTextureStageState:
        return "Stage " + stageStateName(c.a) + " " + stageStateValue(c.a, c.b);
    case RecordedCall::CreateTexture:
        return "CreateTexture " + std::to_string(c.b) + "x" + std::to_string(c.c);
    case RecordedCall::LockTexture:
        return "Lock " + pointer(c.pointer);
    case RecordedCall::UnlockTexture:
        return "Unlock " + pointer(c.pointer);
    case RecordedCall::SetTexture:
        return "Texture " + pointer(c.pointer);
    case RecordedCall::SetVertexFormat:
        return "Format " + formatName(c.a);
    case RecordedCall::DrawPrimitiveUp:
        return "Draw " + primitiveName(c.a) + " " + std::to_string(c.b) + " x" + std::to_string(c.c) + " " +
               pointer(c.pointer);
    }
    return "?";
}

std::vector<std::string> DeviceText::lines(const std::vector<RecordedCall>& calls) const
{
    std::vector<std::string> out;
    // Gives one line per call in recorded order, so the result compares directly with an expected
    // table.
    for (const RecordedCall& c : calls)
        out.push_back(line(c));
    return out;
}
