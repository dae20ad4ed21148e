/*
 * Drives the GL device from the GlDeviceTest fixture and checks its output by reading the back
 * buffer into pixels. It covers clearing in several colours, presenting, and drawing on a second
 * thread a texture filled on the main thread.
 */
#include <thread>

#include "gl_fixture.h"

TEST_F(GlDeviceTest, ClearFillsTheBackBufferWithTheColour)
{
    const uint32_t colours[] = {0x00000000u, 0xFF336699u, 0x00FF0080u};
    for (uint32_t colour : colours) {
        device->clear(colour);
        ASSERT_TRUE(device->beginScene());
        device->endScene();
        readBack();
        EXPECT_EQ(640, width);
        EXPECT_EQ(480, height);
        // The clear value is ARGB and its alpha byte plays no part: 0xFF336699 expects (0x33,
        // 0x66, 0x99), and the two colours with alpha 0 must match just as exactly.
        Rgb expected{int((colour >> 16) & 0xFF), int((colour >> 8) & 0xFF), int(colour & 0xFF)};
        for (int y : {0, 239, 479})
            for (int x : {0, 320, 639})
                EXPECT_TRUE(near(pixel(x, y), expected, 0)) << pixel(x, y) << " at " << x << "," << y;
    }
}

TEST_F(GlDeviceTest, PresentKeepsThePictureForReadBack)
{
    device->clear(0xFF204060u);
    ASSERT_TRUE(device->beginScene());
    device->endScene();
    EXPECT_TRUE(device->present());
    readBack();
    EXPECT_TRUE(near(pixel(10, 10), Rgb{0x20, 0x40, 0x60}, 0)) << pixel(10, 10);
}

TEST_F(GlDeviceTest, TexturesMadeOnOneThreadAreDrawnOnAnother)
{
    // Start-up makes the textures on the main thread; the game thread draws.
    Texture* texture = device->createTexture(1, 1, TextureR5G6B5);
    ASSERT_NE(nullptr, texture);
    LockedRect locked{};
    ASSERT_TRUE(device->lockTexture(texture, locked));
    *static_cast<uint16_t*>(locked.bits) = 0x07E0; // green
    device->unlockTexture(texture);

    bool drawn = false;
    // The lambda writes drawn and the fixture's pixels, width and height by reference. join()
    // finishes before they are read, so pixel() sees the read-back made on this thread.
    std::thread game([&] {
        device->clear(0);
        if (!device->beginScene())
            return;
        device->setTexture(texture);
        device->setTextureStageState(StageColorOp, OpSelectArg1);
        device->setVertexFormat(FormatXyzTex1);
        const float quad[20] = {-1, -1, 0.5f, 0, 1, -1, 1, 0.5f, 0, 0, 1, -1, 0.5f, 1, 1, 1, 1, 0.5f, 1, 0};
        device->drawPrimitiveUp(PrimitiveTriangleStrip, 2, quad, 20);
        device->endScene();
        device->present();
        drawn = readBackBuffer(device, pixels, width, height);
    });
    game.join();
    ASSERT_TRUE(drawn);
    EXPECT_TRUE(near(pixel(320, 240), Rgb{0, 255, 0}, 0)) << pixel(320, 240);
}
