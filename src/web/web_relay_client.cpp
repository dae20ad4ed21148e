// The page's connection to bounzer-relay: the functions of net/relay_client.h on the browser's WebSocket,
// so that the game's frame callback speaks to a room with the same calls as the desktop.
//
// A page never blocks: the WebSocket's callbacks run on the browser's event loop between two frame
// callbacks and queue what they bring; pollRelay hands that queue over at once. Its timeoutMs is ignored
// here, since waiting inside a frame callback would only stop the very events it waits for.
//
// Besides ws://, the page takes wss:// addresses: a page served over https may open nothing else, and TLS
// ends in front of the relay (docs/relay.md).
#include <emscripten/emscripten.h>
#include <emscripten/websocket.h>

#include <cstring>
#include <deque>

#include "net/relay_client.h"

struct RelayConnection {
    EMSCRIPTEN_WEBSOCKET_T socket = 0;
    bool established = false;
    bool closedReported = false;
    bool closedHandedOver = false;
    bool secure = false; // wss://
    // Until the socket is open the browser refuses to send; these go out in order once it is.
    std::deque<std::vector<uint8_t>> waitingForOpen;
    std::deque<RelayEvent> events;
};

namespace {

// A close without a status (1005) or without a close frame at all (1006) is the connection's end, not the
// relay's word; the desktop reports those with code 0 and says why, and so does the page.
constexpr unsigned short closeNoStatus = 1005;
constexpr unsigned short closeAbnormal = 1006;

void reportClosed(RelayConnection* connection, uint16_t code, std::string reason)
{
    if (connection->closedReported)
        return;
    connection->closedReported = true;
    connection->waitingForOpen.clear();
    RelayEvent event;
    event.kind = RelayClosed;
    event.closeCode = code;
    event.closeReason = std::move(reason);
    connection->events.push_back(std::move(event));
}

void sendNow(RelayConnection* connection, std::vector<uint8_t>& bytes)
{
    emscripten_websocket_send_binary(connection->socket, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

EM_BOOL onOpen(int, const EmscriptenWebSocketOpenEvent*, void* user)
{
    auto* connection = static_cast<RelayConnection*>(user);
    connection->established = true;
    while (!connection->waitingForOpen.empty()) {
        sendNow(connection, connection->waitingForOpen.front());
        connection->waitingForOpen.pop_front();
    }
    return EM_TRUE;
}

EM_BOOL onMessage(int, const EmscriptenWebSocketMessageEvent* event, void* user)
{
    auto* connection = static_cast<RelayConnection*>(user);
    if (connection->closedReported)
        return EM_TRUE;
    // Anything that is not an envelope the relay would send ends the connection, as on the desktop.
    RelayEvent heard;
    if (event->isText || !decodeRelayEvent(event->data, event->numBytes, heard)) {
        // A page may close only with 1000 or 3000-4999.
        emscripten_websocket_close(connection->socket, 1000, "not a relay envelope");
        reportClosed(connection, 0, "not a relay envelope");
        return EM_TRUE;
    }
    connection->events.push_back(std::move(heard));
    return EM_TRUE;
}

EM_BOOL onClose(int, const EmscriptenWebSocketCloseEvent* event, void* user)
{
    auto* connection = static_cast<RelayConnection*>(user);
    // A browser tells a page nothing of why a connection failed; over wss:// a certificate it does not
    // trust is the likely cause when the relay answers plain pages.
    if (event->code == closeAbnormal || event->code == closeNoStatus)
        reportClosed(connection, 0,
                     connection->established ? "connection closed"
                     : connection->secure    ? std::string(relayPerhapsNotTrusted) +
                                                   ": IT IS DOWN OR ITS CERTIFICATE IS NOT TRUSTED HERE"
                                             : "cannot connect");
    else
        reportClosed(connection, event->code, event->reason);
    return EM_TRUE;
}

// ws://host[:port][/path] or wss://..., host a name, an IPv4 address or [an IPv6 address]. Checked here
// because the browser throws at an address it cannot read, and that would end the frame callback.
bool isRelayAddress(const std::string& url)
{
    size_t at = url.rfind("ws://", 0) == 0 ? 5 : url.rfind("wss://", 0) == 0 ? 6 : std::string::npos;
    if (at == std::string::npos)
        return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= ' ' || c == '#' || c == '\\' || static_cast<unsigned char>(c) >= 0x7f)
            return false;
    size_t hostEnd;
    if (at < url.size() && url[at] == '[') {
        hostEnd = url.find(']', at);
        if (hostEnd == std::string::npos || hostEnd == at + 1)
            return false;
        ++hostEnd;
    } else {
        hostEnd = url.find_first_of(":/?", at);
        if (hostEnd == std::string::npos)
            hostEnd = url.size();
        if (hostEnd == at || url.find('@', at) < hostEnd)
            return false;
    }
    size_t pathStart = hostEnd;
    if (pathStart < url.size() && url[pathStart] == ':') {
        size_t digits = url.find_first_not_of("0123456789", pathStart + 1);
        if (digits == std::string::npos)
            digits = url.size();
        const size_t length = digits - pathStart - 1;
        if (length == 0 || length > 5 || std::stol(url.substr(pathStart + 1, length)) > 65535)
            return false;
        pathStart = digits;
    }
    return pathStart == url.size() || url[pathStart] == '/';
}

// A page served over https may not open ws:// (the browser throws); it needs wss:// in front of the relay.
bool pageForbids(const std::string& url)
{
    return url.rfind("ws://", 0) == 0 && EM_ASM_INT({ return location.protocol === 'https:' ? 1 : 0; }) != 0;
}

bool queueBytes(RelayConnection* connection, std::vector<uint8_t> bytes)
{
    if (!connection || connection->closedReported)
        return false;
    if (connection->established)
        sendNow(connection, bytes);
    else
        connection->waitingForOpen.push_back(std::move(bytes));
    return true;
}

} // namespace

RelayConnection* openRelayConnection(const std::string& url)
{
    if (!isRelayAddress(url) || pageForbids(url) || !emscripten_websocket_is_supported())
        return nullptr;
    EmscriptenWebSocketCreateAttributes attributes;
    emscripten_websocket_init_create_attributes(&attributes);
    attributes.url = url.c_str();
    attributes.protocols = "bounzer-relay";
    attributes.createOnMainThread = EM_TRUE;
    const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
    if (socket <= 0)
        return nullptr;
    auto* connection = new RelayConnection;
    connection->socket = socket;
    connection->secure = url.rfind("wss://", 0) == 0;
    emscripten_websocket_set_onopen_callback(socket, connection, onOpen);
    emscripten_websocket_set_onmessage_callback(socket, connection, onMessage);
    emscripten_websocket_set_onclose_callback(socket, connection, onClose);
    return connection;
}

bool sendRawToRelay(RelayConnection* connection, std::vector<uint8_t> bytes)
{
    return queueBytes(connection, std::move(bytes));
}

int pollRelay(RelayConnection* connection, int, const std::function<void(const RelayEvent&)>& onEvent)
{
    if (!connection)
        return 0;
    return handOverRelayEvents(connection->events, connection->closedHandedOver, onEvent);
}

void closeRelay(RelayConnection* connection)
{
    if (!connection)
        return;
    // The browser finishes the closing handshake by itself; nothing of ours is called afterwards, since
    // deleting the socket drops its callbacks.
    if (!connection->closedReported)
        emscripten_websocket_close(connection->socket, 1000, "");
    emscripten_websocket_delete(connection->socket);
    delete connection;
}

bool relayConnectionOpen(const RelayConnection* connection)
{
    return connection && !connection->closedHandedOver;
}
