// A pad steers like a held key, so that a pad player and a keyboard player
// move their paddles at the same top speed; the stick only adds finer steps
// below it.
#include "game/game.h"
#include "game/pads.h"

namespace {

constexpr float keyStepPerMs = 0.001953125f; // as a held key moves (game/step.cpp)
// A resting stick seldom reads zero; below a fifth of its travel it counts as
// resting.
constexpr float deadZone = 0.2f;

// Left and up are the keys' positive directions; the stick reports them
// negative.
float padAxis(uint8_t dpad, uint8_t plus, uint8_t minus, int16_t stick)
{
    if ((dpad & plus) != 0)
        return 1.0f;
    if ((dpad & minus) != 0)
        return -1.0f;
    return -stickDeflection(stick);
}

// One pad's request for a frame in which a held key moves step.
ControlInput padRequest(const PadInput& pad, float step)
{
    ControlInput request{0.0f, 0.0f}; // an unplugged pad's paddles hold still
    if (pad.connected == 0)
        return request;
    request.horizontal = step * padAxis(pad.dpad, PadLeft, PadRight, pad.stickX);
    request.vertical = step * padAxis(pad.dpad, PadUp, PadDown, pad.stickY);
    return request;
}

float withinOneStep(float value, float step)
{
    return value > step ? step : value < -step ? -step : value;
}

} // namespace

uint8_t frameRumble = 0;

float stickDeflection(int16_t value)
{
    const float d = float(value) / 32767.0f;
    const float magnitude = d < 0.0f ? -d : d;
    if (!(magnitude > deadZone))
        return 0.0f;
    float scaled = (magnitude - deadZone) / (1.0f - deadZone);
    if (scaled > 1.0f)
        scaled = 1.0f;
    return d < 0.0f ? -scaled : scaled;
}

void notePads(const PadInput (&pads)[maxPads])
{
    GameState& g = gameState;
    for (int s = 0; s < maxPads; ++s) {
        const uint8_t there = pads[s].connected != 0 ? 1 : 0;
        if (there != 0 && g.padConnected[s] == 0)
            g.padArrival[s] = ++g.padArrivals;
        if (there == 0)
            g.padArrival[s] = 0;
        g.padConnected[s] = there;
    }
}

void readPadRequests(const PadInput (&pads)[maxPads])
{
    GameState& g = gameState;
    const float step = float(g.frameMs) * keyStepPerMs;
    for (int s = 0; s < maxPads; ++s)
        g.controlInput[ControllerPad0 + s] = padRequest(pads[s], step);
}

ControlInput padsRequest(const PadInput (&pads)[maxPads], int32_t ms)
{
    const float step = float(ms) * keyStepPerMs;
    ControlInput all{0.0f, 0.0f};
    for (const PadInput& pad : pads) {
        const ControlInput one = padRequest(pad, step);
        all.horizontal += one.horizontal;
        all.vertical += one.vertical;
    }
    return {withinOneStep(all.vertical, step), withinOneStep(all.horizontal, step)};
}

uint8_t padOfController(uint8_t controller)
{
    return controller >= ControllerPad0 && controller < controllerCount ? uint8_t(controller - ControllerPad0) : noPad;
}

uint8_t nextFreePad(const GameState& state, int player)
{
    uint8_t best = noPad;
    for (int s = 0; s < maxPads; ++s) {
        if (state.padConnected[s] == 0)
            continue;
        bool held = false;
        for (int p = 0; p < maxPlayers; ++p)
            held = held || (p != player && padOfController(state.playerControl[p]) == s);
        if (!held && (best == noPad || state.padArrival[s] < state.padArrival[best]))
            best = uint8_t(s);
    }
    return best;
}
