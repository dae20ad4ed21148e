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
