#pragma once
// A site's connection to bounzer-relay: the desktop's on libwebsockets (relay_client.cpp), the page's on the
// browser's WebSocket (web/web_relay_client.cpp). No game code: it carries payloads and reports the room.
//
// Nothing blocks but pollRelay, and only for as long as it is asked. One thread per connection: every call
// on a connection from the same thread. Each connection owns its own libwebsockets context, so any number
// may be open at once (the tests open several), at some kilobytes each.
//
// Only ws:// addresses: the relay speaks plain WebSocket; put TLS in front of it (any proxy) for wss (which
// the page takes too).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/relay_envelope.h"
#include "net/relay_event.h"

struct RelayConnection;

// Starts connecting to url ("ws://host:port/" for a new room, "ws://host:port/CODE" to join one); the
// result arrives through pollRelay as RelayJoined or RelayClosed. Null only for an address that is not
// ws://host[:port][/path] or when no context can be made.
RelayConnection* openRelayConnection(const std::string& url);

// Queues a payload for every other site (target everySite) or one site. False when the payload is over
// maxPayloadBytes or the connection is closed. Messages leave in the order queued.
bool sendToRoom(RelayConnection* connection, const uint8_t* payload, size_t size, uint16_t target = everySite);

// Queues bytes to go out exactly as given, without an envelope (tests and tools that check the relay's
// refusals).
bool sendRawToRelay(RelayConnection* connection, std::vector<uint8_t> bytes);

// Services the connection for up to timeoutMs (0: only what is ready now) or until events arrive, then
// hands each event to onEvent in order. Returns how many were handed over. onEvent must not close the
// connection.
// In the page nothing waits: timeoutMs is ignored and what arrived since the last call is handed over.
int pollRelay(RelayConnection* connection, int timeoutMs, const std::function<void(const RelayEvent&)>& onEvent);

// True until RelayClosed has been handed over.
bool relayConnectionOpen(const RelayConnection* connection);

// Closes (what was queued, then a close frame, waiting up to a second for the relay's answer) and frees.
// Null is fine.
void closeRelay(RelayConnection* connection);
