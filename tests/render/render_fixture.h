// A fresh game state and a recording device installed as the graphics device.
#pragma once

#include <gtest/gtest.h>

#include "game/game_state.h"
#include "render/graphics_device.h"
#include "support/recording_device.h"

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetGameState(gameState);
        previous = graphicsDevice;
        graphicsDevice = &device;
    }
    void TearDown() override { graphicsDevice = previous; }

    RecordingDevice device;
    GraphicsDevice* previous = nullptr;
};
