// A recording device installed as the graphics device, and the renderer's own
// material as the passes start it.
#pragma once

#include <gtest/gtest.h>

#include "render/graphics_device.h"
#include "render/scene.h"
#include "support/recording_device.h"

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = graphicsDevice;
        graphicsDevice = &device;
        sceneMaterial = Material{};
    }
    void TearDown() override { graphicsDevice = previous; }

    RecordingDevice device;
    GraphicsDevice* previous = nullptr;
};
