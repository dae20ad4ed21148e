// A payload for the room in its Send envelope, the same for both clients; each queues the bytes its own way
// (sendRawToRelay in relay_client.cpp and web/web_relay_client.cpp).
#include <utility>

#include "net/relay_client.h"

bool sendToRoom(RelayConnection* connection, const uint8_t* payload, size_t size, uint16_t target)
{
    std::vector<uint8_t> bytes;
    if (!encodeSend(target, payload, size, bytes))
        return false;
    return sendRawToRelay(connection, std::move(bytes));
}
