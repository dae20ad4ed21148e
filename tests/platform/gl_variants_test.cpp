// The device builds every variant the game draws with while start-up goes on:
// gameDrawVariants must hold each one that the game's frames meet, through
// every phase of a session, and the first frame's ones first.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "game/game.h"
#include "game/random.h"
#include "platform/gl_variants.h"
#include "render/render.h"
#include "shell/shell.h"

namespace {

// A device that draws nothing and keeps the GL device's state record, noting
// the variant of every draw in the order first met.
struct VariantDevice : GraphicsDevice {
    struct Record {
        TextureFormat format;
        int32_t width;
        std::vector<uint16_t> texels;
    };
    DeviceState state = defaultDeviceState();
    std::vector<std::unique_ptr<Record>> textures;
    const Record* bound = nullptr;
    std::vector<DrawVariant> met;

    void clear(uint32_t) override {}
    bool beginScene() override { return true; }
    void endScene() override {}
    bool present() override
    {
        // As the GL device: present leaves blending and culling to be set again.
        state.changed |= ChangeBlend | ChangeCull;
        return true;
    }
    void setTransform(TransformKind kind, const Matrix& m) override { setStateTransform(state, kind, m); }
    void setMaterial(const Material& m) override { setStateMaterial(state, m); }
    void setLight(uint32_t index, const Light& l) override { setStateLight(state, index, l); }
    void lightEnable(uint32_t index, bool on) override { setStateLightEnable(state, index, on); }
    void setRenderState(RenderState which, uint32_t value) override { setStateRender(state, which, value); }
    void setTextureStageState(TextureStageState which, uint32_t value) override { setStateStage(state, which, value); }
    Texture* createTexture(int32_t width, int32_t height, TextureFormat format) override
    {
        textures.push_back(
            std::make_unique<Record>(Record{format, width, std::vector<uint16_t>(size_t(width) * size_t(height))}));
        return reinterpret_cast<Texture*>(textures.back().get());
    }
    bool lockTexture(Texture* texture, LockedRect& locked) override
    {
        auto* r = reinterpret_cast<Record*>(texture);
        locked.bits = r->texels.data();
        locked.pitch = r->width * 2;
        return true;
    }
    void unlockTexture(Texture*) override {}
    void setTexture(Texture* texture) override
    {
        setStateTexture(state, texture);
        bound = reinterpret_cast<const Record*>(texture);
    }
    void setVertexFormat(VertexFormat format) override { setStateVertexFormat(state, format); }
    void drawPrimitiveUp(PrimitiveType type, uint32_t, const void*, uint32_t) override
    {
        const DrawVariant v = variantOf(state, type, bound ? int32_t(bound->format) : -1);
        for (const DrawVariant& seen : met)
            if (seen == v)
                return;
        met.push_back(v);
    }
};

std::string rowOf(const DrawVariant& v)
{
    static const char* const primitives[] = {"VariantPoints", "VariantLines", "VariantTriangles"};
    char row[200];
    std::snprintf(row, sizeof row, "{0x%06X, %s, %s, %u, %u, %d, %s, %s, %s, %s},", v.keyBits, primitives[v.primitive],
                  v.blend ? "true" : "false", v.sourceBlend, v.destBlend, v.textureFormat,
                  v.magFilter == SamplerLinear ? "SamplerLinear" : "SamplerNearest",
                  v.minFilter == SamplerLinear ? "SamplerLinear" : "SamplerNearest",
                  v.wrapU == SamplerClamp ? "SamplerClamp" : "SamplerRepeat",
                  v.wrapV == SamplerClamp ? "SamplerClamp" : "SamplerRepeat");
    return row;
}

int listedAt(const DrawVariant& v)
{
    for (uint32_t i = 0; i < gameDrawVariantCount; ++i)
        if (gameDrawVariants[i] == v)
            return int(i);
    return -1;
}

class GlVariants : public ::testing::Test {
protected:
    VariantDevice device;
    uint32_t now = 0;

    void SetUp() override
    {
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        resetMenuCaptions();
        gameState.randomState = randomSeed;
        graphicsDevice = &device;
        // As start-up does it.
        initScene();
        buildStarField();
        resetBallVelocity();
    }
    void TearDown() override
    {
        graphicsDevice = nullptr;
        resetGameState(gameState);
        resetRunControl();
        dropQueuedKeys();
        resetMenuCaptions();
    }

    void frames(int count, CursorPoint cursor = {320, 240})
    {
        for (int i = 0; i < count; ++i) {
            FrameInput input{};
            input.now = now += 16;
            input.cursor = cursor;
            takeQueuedKeys(input);
            runFrame(input);
        }
    }
    void key(uint32_t k)
    {
        windowProc(MessageKeyDown, k);
        frames(2);
        windowProc(MessageKeyUp, k);
        frames(2);
    }
};

TEST_F(GlVariants, EveryVariantTheGameDrawsIsListedTheFirstFramesFirst)
{
    GameState& g = gameState;
    frames(1);
    const size_t firstFrame = device.met.size();
    frames(700); // the title and its zoom into play
    // Play: a mouse player who moves erratically misses now and then, sparks
    // fly, power-ups are caught, and games end in explosions.
    for (PaddleAssignment& a : g.paddleAssign)
        a.controller = ControllerMouse;
    uint32_t mouse = 1;
    int gameOvers = 0;
    for (int frame = 0; frame < 40000 && gameOvers < 3; ++frame) {
        mouse = mouse * 1664525u + 1013904223u;
        const bool wasOver = g.gameOverTimer > 0.0f;
        frames(1, {320 + int8_t(mouse >> 24), 240 + int8_t(mouse >> 16)});
        gameOvers += (!wasOver && g.gameOverTimer > 0.0f);
        if (g.menuLevel != MenuPlay) {
            // Back in the menu after a game over: a new game.
            key(KeyUp);
            key(KeyUp);
            key(KeyUp);
            key(KeyReturn);
            for (PaddleAssignment& a : g.paddleAssign)
                a.controller = ControllerMouse;
        }
    }
    EXPECT_GT(gameOvers, 0);
    // The menus: the main menu with each line selected in turn and the view
    // modes stepped through, the options with every player count and
    // controller; then the goodbye text to its end.
    g.menuLevel = MenuMain;
    frames(100);
    for (int line = 0; line < 4; ++line)
        key(KeyDown);
    for (int view = 0; view < 4; ++view) {
        g.menuCursor = 1;
        key(KeyReturn);
    }
    g.menuLevel = MenuOptions;
    frames(100);
    for (int line = 0; line < 4; ++line)
        for (int press = 0; press < 4; ++press) {
            g.menuCursor = line;
            key(KeyReturn);
        }
    g.menuLevel = MenuMain;
    g.menuCursor = 3; // BYE
    key(KeyReturn);
    ASSERT_EQ(g.menuLevel, MenuGoodbye);
    frames(7000);

    std::string missing;
    for (const DrawVariant& v : device.met)
        if (listedAt(v) < 0)
            missing += "\n    " + rowOf(v);
    EXPECT_TRUE(missing.empty()) << "variants the game draws that gameDrawVariants lacks:" << missing;
    // Start-up builds the first firstFrameVariantCount before the first frame.
    EXPECT_EQ(firstFrameVariantCount, firstFrame);
    for (size_t i = 0; i < firstFrame; ++i)
        EXPECT_LT(listedAt(device.met[i]), int(firstFrameVariantCount)) << "the first frame's " << rowOf(device.met[i]);
    EXPECT_EQ(runControl.quitFlags.load(), QuitByGame) << "the goodbye text ran to its end";
}

TEST(GlVariantsTable, KeysComeBackFromTheirBits)
{
    for (uint32_t i = 0; i < gameDrawVariantCount; ++i) {
        const uint32_t bits = gameDrawVariants[i].keyBits;
        EXPECT_EQ(bits, shaderKeyBits(keyFromBits(bits))) << rowOf(gameDrawVariants[i]);
    }
    DeviceState state = defaultDeviceState();
    setStateRender(state, RenderPointScaleEnable, 1);
    setStateRender(state, RenderSpecularEnable, 1);
    setStateStage(state, StageColorOp, OpBlendFactorAlpha);
    const ShaderKey key = shaderKeyFor(state, true);
    const ShaderKey back = keyFromBits(shaderKeyBits(key));
    EXPECT_EQ(shaderKeyBits(key), shaderKeyBits(back));
    EXPECT_TRUE(back.points && back.pointScale);
}

} // namespace
