// Pads through SDL's game-controller API, without hardware: SDL's virtual
// joystick attaches a controller that opens like any other, its axes and
// buttons set here. The platform's event loop must bring each change to the
// frames as the shell takes them.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/sdl_platform.h"

namespace {

int rumbles = 0;

int SDLCALL countRumble(void*, Uint16 low, Uint16 high)
{
    if (low != 0 || high != 0)
        ++rumbles;
    return 0;
}

struct SdlPadsTest : ::testing::Test {
    void SetUp() override
    {
        forgetPads();
        dropQueuedKeys();
        // SDL ignores pads while none of the program's windows has the focus,
        // as the game pauses then; the tests' hidden window never gets it.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_EQ(platform.createWindow(), WindowCreated);
        platform.listenToPads();
    }
    void TearDown() override
    {
        for (int index : attached)
            SDL_JoystickDetachVirtual(index);
        forgetPads();
        dropQueuedKeys();
    }

    // Attaches a virtual controller; its device index.
    int attach()
    {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.Rumble = countRumble;
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        attached.push_back(index);
        return index;
    }

    SDL_Joystick* joystickOf(int slot) { return SDL_GameControllerGetJoystick(platform.pads.controllers[slot]); }

    // Runs the event loop until the frames would see what `seen` asks for;
    // a bounded number of turns, each woken by a message of its own.
    bool pumpUntil(const std::function<bool(const FrameInput&)>& seen)
    {
        for (int turn = 0; turn < 200; ++turn) {
            platform.wakeMainLoop();
            platform.waitMessage();
            FrameInput input{};
            takePads(input);
            if (seen(input))
                return true;
        }
        return false;
    }

    struct TestPlatform : SdlPlatform {
        TestPlatform() : SdlPlatform(SdlWindowHidden) {}
        using SdlPlatform::pads;
    } platform;
    std::vector<int> attached;
};

TEST_F(SdlPadsTest, AControllerTakesTheLowestFreeSlotAndSteers)
{
    attach();
    ASSERT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[0].connected != 0; }));
    SDL_Joystick* stick = joystickOf(0);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -32768);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 12000);
    EXPECT_TRUE(
        pumpUntil([](const FrameInput& in) { return in.pads[0].stickX == -32768 && in.pads[0].stickY == 12000; }));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 1);
    EXPECT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[0].dpad == PadRight; }));

    attach();
    EXPECT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[1].connected != 0; }));
}

TEST_F(SdlPadsTest, MenuButtonsArriveAsKeys)
{
    attach();
    ASSERT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[0].connected != 0; }));
    SDL_Joystick* stick = joystickOf(0);
    const struct {
        SDL_GameControllerButton button;
        uint32_t key;
    } cases[] = {{SDL_CONTROLLER_BUTTON_A, KeyPadAccept},   {SDL_CONTROLLER_BUTTON_START, KeyPadAccept},
                 {SDL_CONTROLLER_BUTTON_B, KeyPadCancel},   {SDL_CONTROLLER_BUTTON_BACK, KeyPadCancel},
                 {SDL_CONTROLLER_BUTTON_DPAD_UP, KeyPadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, KeyPadDown}};
    for (const auto& c : cases) {
        SDL_JoystickSetVirtualButton(stick, c.button, 1);
        FrameInput keys{};
        EXPECT_TRUE(pumpUntil([&](const FrameInput&) {
            takeQueuedKeys(keys);
            return keys.keyCount > 0;
        })) << SDL_GameControllerGetStringForButton(c.button);
        EXPECT_EQ(keys.keyCount, 1);
        EXPECT_EQ(keys.keys[0].key, c.key) << SDL_GameControllerGetStringForButton(c.button);
        SDL_JoystickSetVirtualButton(stick, c.button, 0);
        pumpUntil([](const FrameInput& in) { return in.pads[0].dpad == 0; });
        dropQueuedKeys();
    }
}

TEST_F(SdlPadsTest, UnpluggedThenBackInTheSameSlot)
{
    const int first = attach();
    attach();
    ASSERT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[0].connected && in.pads[1].connected; }));
    SDL_JoystickDetachVirtual(first);
    attached.erase(attached.begin());
    ASSERT_TRUE(pumpUntil([](const FrameInput& in) { return !in.pads[0].connected; }));
    FrameInput now{};
    takePads(now);
    EXPECT_TRUE(now.pads[1].connected);
    attach();
    EXPECT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[0].connected != 0; }));
}

TEST_F(SdlPadsTest, RumbleReachesThePadThatHasIt)
{
    attach();
    ASSERT_TRUE(pumpUntil([](const FrameInput& in) { return in.pads[0].connected != 0; }));
    rumbles = 0;
    platform.rumblePads(1u << 0);
    platform.rumblePads(1u << 3); // no pad there: nothing
    EXPECT_TRUE(pumpUntil([](const FrameInput&) { return rumbles > 0; }));
}

} // namespace
