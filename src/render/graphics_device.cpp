/*
 * Defines the shared device pointer, which starts out null.
 */
#include "render/graphics_device.h"

GraphicsDevice* graphicsDevice = nullptr;
