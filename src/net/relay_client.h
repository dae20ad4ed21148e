#pragma once
// A site's connection to bounzer-relay: the desktop's on libwebsockets (relay_client.cpp), the page's on the
// browser's WebSocket (web/web_relay_client.cpp). No game code: it carries payloads and reports the room.
//
// Nothing blocks but pollRelay, and only for as long as it is asked. One thread per connection: every call
// on a connection from the same thread. Each connection owns its own libwebsockets context, so any number
// may be open at once (the tests open several), at some kilobytes each.
//
// ws:// and wss:// addresses: the relay speaks plain WebSocket, and TLS ends in front of it (a balancer,
// deploy/haproxy). On the desktop wss:// is checked against the system's certificates and the one extra
// file setRelayCaFile or BOUNZER_CA_FILE names; a relay that fails the check ends the connection with
// code 0 and a reason beginning with relayNotTrusted, in plain words.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/relay_envelope.h"
#include "net/relay_event.h"

struct RelayConnection;

// The start of the reason a wss:// connection ends with when the relay's certificate fails the check; and
// in the page, which is never told why a connection failed, when a wss:// connection could not be made.
inline constexpr const char* relayNotTrusted = "NOT A TRUSTED RELAY";
inline constexpr const char* relayPerhapsNotTrusted = "CANNOT REACH THE RELAY SECURELY";

// One more certificate (PEM) to trust for wss://, for a relay of one's own; "" for the system's alone.
// Unset, the environment's BOUNZER_CA_FILE is used. Applies to connections opened afterwards.
void setRelayCaFile(const std::string& path);

// Starts connecting to url ("ws://host:port/" for a new room, "ws://host:port/CODE" to join one, wss://
// alike); the result arrives through pollRelay as RelayJoined or RelayClosed. Null only for an address
// that is not ws[s]://host[:port][/path] or when no context can be made.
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
