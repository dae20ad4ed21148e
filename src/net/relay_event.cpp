/*
 * Turns one relay message into an event by trying each decoder in turn, then hands a connection's
 * queued events to the caller.
 */
#include "net/relay_event.h"

#include <utility>

bool decodeRelayEvent(const uint8_t* bytes, size_t size, RelayEvent& event)
{
    FromMessage from;
    // Each decoder checks the kind byte first, so the order of the attempts does not decide which
    // one matches.
    if (decodeJoined(bytes, size, event.joined)) {
        event.kind = RelayJoined;
    } else if (decodePeerSite(bytes, size, EnvelopePeerJoined, event.site)) {
        event.kind = RelayPeerJoined;
    } else if (decodePeerSite(bytes, size, EnvelopePeerLeft, event.site)) {
        event.kind = RelayPeerLeft;
    } else if (decodeFrom(bytes, size, from)) {
        event.kind = RelayFrom;
        event.site = from.sender;
        event.payload.assign(from.payload, from.payload + from.payloadSize);
    } else {
        return false;
    }
    return true;
}

int handOverRelayEvents(std::deque<RelayEvent>& events, bool& closedHandedOver,
                        const std::function<void(const RelayEvent&)>& onEvent)
{
    int handed = 0;
    while (!events.empty()) {
        // The event is taken off the queue before onEvent runs, so the queue holds only events not
        // yet handed over.
        RelayEvent event = std::move(events.front());
        events.pop_front();
        if (event.kind == RelayClosed)
            closedHandedOver = true;
        onEvent(event);
        ++handed;
    }
    return handed;
}
