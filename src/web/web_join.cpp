/*
 * Copies the page address's join parameter, or an empty text, into a static string through the
 * browser.
 */
#include "web/web_join.h"

#include <emscripten/emscripten.h>

#include <string>

namespace {

std::string joinAddress;

} // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* webJoinAddress()
{
    const int size = EM_ASM_INT({
        Module.joinParameter = new URLSearchParams(location.search).get("join") || "";
        return lengthBytesUTF8(Module.joinParameter) + 1;
    });
    // Size includes the null stringToUTF8 writes; resize then drops it.
    joinAddress.assign(size_t(size), '\0');
    EM_ASM({ stringToUTF8(Module.joinParameter, $0, $1); }, joinAddress.data(), size);
    joinAddress.resize(size_t(size - 1));
    return joinAddress.c_str();
}
