#pragma once
// What a site hears from the relay: each message of relay_envelope.h that the relay sends a site, as one
// event. The desktop's client and the page's read their messages through the same decoder.
//
// Plain code, as the envelope: no platform includes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "net/relay_envelope.h"

enum RelayEventKind : uint8_t {
    RelayJoined,     // joined: the room's code, this site's id, every site present in join order
    RelayPeerJoined, // site
    RelayPeerLeft,   // site
    RelayFrom,       // site sent payload
    RelayClosed,     // the connection is over: closeCode and closeReason from the relay, or 0 and why not
};

struct RelayEvent {
    RelayEventKind kind = RelayClosed;
    JoinedMessage joined;
    uint16_t site = 0;
    std::vector<uint8_t> payload;
    uint16_t closeCode = 0;
    std::string closeReason;
};

// One whole message from the relay as its event (Joined, PeerJoined, PeerLeft or From; the payload copied).
// False for anything the relay would not send a site, after which the site ends the connection.
bool decodeRelayEvent(const uint8_t* bytes, size_t size, RelayEvent& event);

// Hands each event a connection has queued to onEvent, in order, emptying the queue; closedHandedOver is
// set once RelayClosed has gone. Returns how many were handed over. What pollRelay does in both clients.
int handOverRelayEvents(std::deque<RelayEvent>& events, bool& closedHandedOver,
                        const std::function<void(const RelayEvent&)>& onEvent);
