// The WebGL2 device: the GL core (gl/gl_core.h), shared with the desktop,
// draws in the WebGL profile (shader text in the ES dialect, vertices sent
// with glBufferSubData, 1-5-5-5 texels reordered on upload); what is the
// page's own is here: the context on the canvas, which is the back buffer
// itself, and a browser that shows it when the frame callback returns.
#include "web/webgl_device.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include "gl/gl.h"

namespace {

constexpr int backWidth = 640;
constexpr int backHeight = 480;

class WebGlDevice final : public GlCoreDevice {
public:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    bool drawing = true;

    // The canvas is the back buffer: drawn over whole, black to begin with.
    bool setUp()
    {
        glViewport(0, 0, backWidth, backHeight);
        clearPicture(0xFF000000);
        return setUpGlCore(core, glProfileWebGl);
    }

    void clear(uint32_t colour) override
    {
        if (drawing)
            clearPicture(colour);
    }

    bool beginScene() override { return !emscripten_is_webgl_context_lost(context); }
    void endScene() override {}
    // The browser shows the canvas when the frame callback returns.
    bool present() override { return !emscripten_is_webgl_context_lost(context); }

    void drawPrimitiveUp(PrimitiveType type, uint32_t primitiveCount, const void* vertices, uint32_t stride) override
    {
        if (!drawing)
            return;
        const uint32_t count = batchVertexCount(core, type, primitiveCount, vertices, stride);
        if (count != 0)
            drawBatch(core, type, count, vertices, stride, backHeight, 1.0f);
    }
};

} // namespace

bool webGlPresent()
{
    return EM_ASM_INT({ return typeof WebGL2RenderingContext !== 'undefined' ? 1 : 0; }) != 0;
}

GraphicsDevice* createWebGlDevice(const char* selector, void (*beforeNewState)())
{
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = EM_FALSE;
    attributes.depth = EM_FALSE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.enableExtensionsByDefault = EM_FALSE;
    emscripten_set_canvas_element_size(selector, backWidth, backHeight);
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(selector, &attributes);
    if (context <= 0)
        return nullptr;
    if (emscripten_webgl_make_context_current(context) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(context);
        return nullptr;
    }
    auto* device = new WebGlDevice;
    device->context = context;
    device->core.beforeNewState = beforeNewState;
    if (!device->setUp()) {
        releaseWebGlDevice(device);
        return nullptr;
    }
    return device;
}

void releaseWebGlDevice(GraphicsDevice* base)
{
    auto* device = dynamic_cast<WebGlDevice*>(base);
    if (!device)
        return;
    tearDownGlCore(device->core);
    emscripten_webgl_destroy_context(device->context);
    delete device;
}

void setWebGlDrawing(GraphicsDevice* base, bool drawing)
{
    if (auto* device = dynamic_cast<WebGlDevice*>(base))
        device->drawing = drawing;
}
