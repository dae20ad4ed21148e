/*
 * Keeps each controller SDL reports in a slot of SdlPads, matched by its joystick instance id.
 * After every arrival, departure, axis or button change, it reads that controller whole and passes
 * the reading to notePadReading. arrive takes the lowest empty slot, and leave closes the slot,
 * empties it and reports a default reading for it.
 */
#include "platform/sdl_pads.h"

#include <SDL2/SDL.h>

namespace {

constexpr uint32_t rumbleMs = 200;
constexpr uint16_t rumbleStrength = 0xC000;

// Empty slots never match, because their controller pointer is checked first.
int slotOf(const SdlPads& pads, SDL_JoystickID instance)
{
    for (int s = 0; s < maxPads; ++s)
        if (pads.controllers[s] && pads.instances[s] == instance)
            return s;
    return -1;
}

void arrive(SdlPads& pads, int deviceIndex)
{
    // SDL reports a controller present at start-up as an arrival too, and
    // may report one twice; a pad already in a slot keeps it.
    if (slotOf(pads, SDL_JoystickGetDeviceInstanceID(deviceIndex)) >= 0)
        return;
    // When all maxPads slots are taken, the loop ends and the pad stays unopened.
    for (int s = 0; s < maxPads; ++s) {
        if (pads.controllers[s])
            continue;
        SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
        // A pad that fails to open is dropped; no other slot is tried.
        if (!controller)
            return;
        pads.controllers[s] = controller;
        // Later events name the pad by this instance id, not by the device index that the arrival
        // carried.
        pads.instances[s] = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // Reports the pad at once, with its current state, before any button event arrives.
        notePadReading(s, readSdlPad(controller));
        return;
    }
}

void leave(SdlPads& pads, int slot)
{
    SDL_GameControllerClose(pads.controllers[slot]);
    pads.controllers[slot] = nullptr;
    pads.instances[slot] = -1;
    notePadReading(slot, PadReading{});
}

} // namespace

PadReading readSdlPad(SDL_GameController* c)
{
    static const struct {
        SDL_GameControllerButton button;
        uint8_t bit;
    } buttons[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, ButtonUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ButtonDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, ButtonLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, ButtonRight},
        {SDL_CONTROLLER_BUTTON_A, ButtonA},
        {SDL_CONTROLLER_BUTTON_B, ButtonB},
        {SDL_CONTROLLER_BUTTON_START, ButtonStart},
        {SDL_CONTROLLER_BUTTON_BACK, ButtonBack},
    };
    PadReading reading;
    reading.connected = true;
    reading.stickX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    reading.stickY = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY);
    // Each pressed button adds its bit: A with Start held gives ButtonA | ButtonStart.
    for (const auto& b : buttons)
        if (SDL_GameControllerGetButton(c, b.button))
            reading.buttons = uint8_t(reading.buttons | b.bit);
    return reading;
}

bool handlePadEvent(SdlPads& pads, const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        arrive(pads, event.cdevice.which);
        return true;
    case SDL_CONTROLLERDEVICEREMOVED: {
        const int slot = slotOf(pads, event.cdevice.which);
        if (slot >= 0)
            leave(pads, slot);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        // Axis and button events keep the instance id in different members of the union.
        const SDL_JoystickID which = event.type == SDL_CONTROLLERAXISMOTION ? event.caxis.which : event.cbutton.which;
        const int slot = slotOf(pads, which);
        // Events from a pad that holds no slot are still consumed, but nothing is reported.
        if (slot >= 0)
            notePadReading(slot, readSdlPad(pads.controllers[slot]));
        return true;
    }
    default:
        return false;
    }
}

void rumbleSdlPads(SdlPads& pads, uint8_t slots)
{
    // Bit s selects slot s, so 0b0101 shakes slots 0 and 2.
    for (int s = 0; s < maxPads; ++s)
        if ((slots & (1u << s)) != 0 && pads.controllers[s])
            SDL_GameControllerRumble(pads.controllers[s], rumbleStrength, rumbleStrength,
                                     rumbleMs); // refused where it cannot
}

void closeSdlPads(SdlPads& pads)
{
    for (int s = 0; s < maxPads; ++s)
        if (pads.controllers[s])
            leave(pads, s);
}
