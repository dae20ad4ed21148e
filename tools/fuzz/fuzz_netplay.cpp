// Feeds any bytes to the netplay decoder as one relay payload. Whatever decodes must be a message the
// encoder accepts and must re-encode to exactly the bytes it came from: one encoding per message, so a
// peer cannot smuggle a value past the checks in a second spelling of it. Whatever does not decode must
// say why.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "netplay/netplay.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetMessage message = decodeNetMessage(data, size);
    if (const NetError* error = std::get_if<NetError>(&message)) {
        require(error->reason != nullptr && error->reason[0] != '\0');
        return 0;
    }
    std::vector<uint8_t> again;
    require(encodeNetMessage(message, again));
    require(again.size() == size && std::memcmp(again.data(), data, size) == 0);
    require(size <= maxInputMessageBytes);
    return 0;
}
