// The page's relay connections driven from outside, for tests/web/relay_test.mjs: the test writes an
// address or a payload into one buffer and calls in; every event the connections hand over becomes a line
// of one log the test reads. The game never calls these, and they open nothing unless called.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "net/relay_client.h"

namespace {

constexpr int probeSlots = 4;
RelayConnection* probeConnections[probeSlots] = {};
uint8_t probeBuffer[2 * maxSendBytes];
std::string probeLog;

RelayConnection*& slotAt(int slot)
{
    static RelayConnection* none = nullptr;
    return slot >= 0 && slot < probeSlots ? probeConnections[slot] : none;
}

// "SLOT joined ROOM YOU PRESENT,...", "SLOT peer-joined SITE", "SLOT peer-left SITE", "SLOT from SITE HEX",
// "SLOT closed CODE REASON", one a line.
void logEvent(int slot, const RelayEvent& event)
{
    std::string line = std::to_string(slot);
    switch (event.kind) {
    case RelayJoined:
        line += " joined " + event.joined.room + " " + std::to_string(event.joined.you) + " ";
        for (size_t i = 0; i < event.joined.present.size(); ++i)
            line += (i ? "," : "") + std::to_string(event.joined.present[i]);
        break;
    case RelayPeerJoined:
        line += " peer-joined " + std::to_string(event.site);
        break;
    case RelayPeerLeft:
        line += " peer-left " + std::to_string(event.site);
        break;
    case RelayFrom: {
        line += " from " + std::to_string(event.site) + " ";
        char hex[3];
        for (uint8_t byte : event.payload) {
            std::snprintf(hex, sizeof hex, "%02x", byte);
            line += hex;
        }
        break;
    }
    case RelayClosed:
        line += " closed " + std::to_string(event.closeCode) + " " + event.closeReason;
        break;
    }
    probeLog += line + "\n";
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint8_t* webRelayProbeBuffer()
{
    return probeBuffer;
}

// Opens the address in the buffer's first length bytes in slot (closing what it held). 1 for a
// connection, 0 where openRelayConnection refused.
EMSCRIPTEN_KEEPALIVE int webRelayProbeOpen(int slot, int length)
{
    RelayConnection*& connection = slotAt(slot);
    closeRelay(connection);
    connection = nullptr;
    if (slot < 0 || slot >= probeSlots || length < 0 || size_t(length) > sizeof probeBuffer)
        return 0;
    connection = openRelayConnection(std::string(reinterpret_cast<const char*>(probeBuffer), size_t(length)));
    return connection != nullptr;
}

// Sends the buffer's first size bytes as a payload to target (0: every other site); sendToRoom's answer.
EMSCRIPTEN_KEEPALIVE int webRelayProbeSend(int slot, int size, int target)
{
    if (size < 0 || size_t(size) > sizeof probeBuffer)
        return 0;
    return sendToRoom(slotAt(slot), probeBuffer, size_t(size), uint16_t(target));
}

// Hands the slot's events into the log, as the game's frame callback would take them. How many.
EMSCRIPTEN_KEEPALIVE int webRelayProbePoll(int slot)
{
    return pollRelay(slotAt(slot), 0, [slot](const RelayEvent& event) { logEvent(slot, event); });
}

EMSCRIPTEN_KEEPALIVE int webRelayProbeIsOpen(int slot)
{
    return relayConnectionOpen(slotAt(slot));
}

EMSCRIPTEN_KEEPALIVE void webRelayProbeClose(int slot)
{
    RelayConnection*& connection = slotAt(slot);
    closeRelay(connection);
    connection = nullptr;
}

EMSCRIPTEN_KEEPALIVE const char* webRelayProbeLog()
{
    return probeLog.c_str();
}

} // extern "C"
