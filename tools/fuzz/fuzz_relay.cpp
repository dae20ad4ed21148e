// Feeds any bytes to the relay's rooms as a script of socket events: connections opened on chosen or
// arbitrary paths, message fragments of any bytes and sizes, disconnects, closes, and time passing. After
// every event the rooms must keep their promises (relay_rooms.h), and everything they send must be an
// envelope a site can read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "delay_queue.h"
#include "relay_rooms.h"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads the input one byte at a time. Once the bytes run out, next() returns 0, so a short input
// still settles every choice, and done() ends the event loop when every byte has been read.
struct Script {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
    uint8_t next() { return at < size ? bytes[at++] : 0; }
    bool done() const { return at >= size; }
};

// The rooms must be stored under their own codes and hold from one to maxSitesPerRoom sites in
// strictly rising id order. Each site's connection must exist and point back to that room and
// site. Since seated sites and connections are equal in number, every connection holds exactly one
// seat.
void checkRooms(const Relay& relay)
{
    require(relay.connections.size() <= relay.limits.maxConnections);
    size_t seated = 0;
    for (const auto& [code, room] : relay.rooms) {
        require(room.code == code);
        require(!room.sites.empty() && room.sites.size() <= static_cast<size_t>(maxSitesPerRoom));
        for (size_t i = 0; i < room.sites.size(); ++i) {
            if (i > 0)
                require(room.sites[i - 1].id < room.sites[i].id);
            auto connection = relay.connections.find(room.sites[i].connection);
            require(connection != relay.connections.end());
            require(connection->second.room == code && connection->second.site == room.sites[i].id);
        }
        seated += room.sites.size();
    }
    require(seated == relay.connections.size());
}

// Every delivery must go to a live connection and be released between now and now plus delay plus
// jitter. Its bytes must decode as a joined, peer-joined, peer-left or from envelope. Every
// closure must name a connection that is already removed, with a reason and a code of at least
// 1000.
void checkActions(const Relay& relay, const RelayActions& actions, int64_t now)
{
    for (const Delivery& delivery : actions.deliveries) {
        require(relay.connections.contains(delivery.to));
        require(delivery.releaseUs >= now);
        require(delivery.releaseUs <= now + relay.limits.delayUs + relay.limits.jitterUs);
        const uint8_t* bytes = delivery.bytes.data();
        size_t size = delivery.bytes.size();
        JoinedMessage joined;
        FromMessage from;
        uint16_t site = 0;
        bool readable = decodeJoined(bytes, size, joined) || decodePeerSite(bytes, size, EnvelopePeerJoined, site) ||
                        decodePeerSite(bytes, size, EnvelopePeerLeft, site) || decodeFrom(bytes, size, from);
        require(readable);
        // A from envelope's payload must also stay within maxPayloadBytes.
        if (size > 0 && bytes[0] == EnvelopeFrom)
            require(from.payloadSize <= maxPayloadBytes);
    }
    for (const Closure& closure : actions.closures) {
        require(!relay.connections.contains(closure.who));
        require(!closure.reason.empty() && closure.code >= 1000);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Script script{data, size};
    Relay relay;
    // The first input byte seeds a splitmix64 generator, so whatever relay.random decides comes
    // out the same for the same input.
    uint64_t state = 0x2545f4914f6cdd1dULL ^ script.next();
    relay.random = [&state] {
        state += 0x9e3779b97f4a7c15ULL; // splitmix64
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    };
    // Byte 200 gives 1 + 200 % 12 = 9 connections. The delay is 0 to 30 ms in steps of 10, and the
    // jitter is 0 to 21 ms in steps of 7.
    relay.limits.maxConnections = 1 + script.next() % 12;
    relay.limits.delayUs = (script.next() % 4) * 10'000;
    relay.limits.jitterUs = (script.next() % 4) * 7'000;
    int64_t now = 0;
    std::vector<ConnectionId> opened;
    std::vector<std::string> codes;
    DelayQueue delayed;
    std::vector<Delivery> due;

    // With nothing opened yet, or a choice of 255, the raw byte becomes the id, which may name no
    // connection. Otherwise it picks an id that was opened, possibly since closed.
    auto pick = [&]() -> ConnectionId {
        uint8_t choice = script.next();
        return opened.empty() || choice == 255 ? choice : opened[choice % opened.size()];
    };
    while (!script.done()) {
        RelayActions actions;
        switch (script.next() % 6) {
        case 0: {
            std::string path;
            // Kind 0 opens the root path and kind 1 opens /new. Kind 2 uses a known code, and kind
            // 3 uses one lower-cased, where '/' is unchanged by | 0x20. Kinds 2 and 3 with no
            // codes yet, and kind 4, fall to up to 15 arbitrary bytes.
            uint8_t kind = script.next() % 5;
            if (kind == 0)
                path = "/";
            else if (kind == 1)
                path = "/new";
            else if (kind <= 3 && !codes.empty()) {
                path = "/" + codes[script.next() % codes.size()];
                if (kind == 3)
                    for (char& c : path)
                        c = static_cast<char>(c | 0x20);
            } else {
                size_t length = script.next() % 16;
                for (size_t i = 0; i < length; ++i)
                    path.push_back(static_cast<char>(script.next()));
            }
            opened.push_back(connectSite(relay, path, now, actions));
            // Every room's code is appended after each open, repeats included, and only the newest
            // 64 are kept.
            for (const auto& [code, room] : relay.rooms)
                codes.push_back(code);
            if (codes.size() > 64)
                codes.erase(codes.begin(), codes.end() - 64);
            break;
        }
        case 1: {
            ConnectionId who = pick();
            // A fragment is 0 to 255 bytes, or up to 2040 when multiplied by 8. It stops early
            // when the input runs out.
            size_t length = script.next();
            if (script.next() & 1)
                length = length * 8; // up to past the size limit
            std::vector<uint8_t> fragment;
            for (size_t i = 0; i < length && !script.done(); ++i)
                fragment.push_back(script.next());
            receiveFragment(relay, who, fragment.data(), fragment.size(), script.next() & 1, now, actions);
            break;
        }
        case 2:
            disconnectSite(relay, pick(), now, actions);
            break;
        case 3:
            // Time moves on by 0 to 255 ms per event.
            now += int64_t{script.next()} * 1000;
            break;
        case 4:
            closeSite(relay, pick(), CloseBadMessage, "reads too slowly", now, actions);
            break;
        default: {
            // A burst of well-formed sends, to reach the rate limit and the forwarding.
            ConnectionId who = pick();
            // The target is 0 to 4, and the same encoded send is fed up to 255 times in one event.
            uint16_t target = script.next() % 5;
            int count = script.next();
            uint8_t payload[4] = {1, 2, 3, 4};
            std::vector<uint8_t> message;
            encodeSend(target, payload, sizeof payload, message);
            for (int i = 0; i < count; ++i)
                receiveFragment(relay, who, message.data(), message.size(), true, now, actions);
            break;
        }
        }
        // The checks run after every event, before the deliveries are moved out of actions.
        checkRooms(relay);
        checkActions(relay, actions, now);
        for (Delivery& delivery : actions.deliveries)
            holdDelivery(delayed, std::move(delivery));
        // The delay queue must hand back what is due by now in non-decreasing release order.
        due.clear();
        takeDueDeliveries(delayed, now, due);
        for (size_t i = 1; i < due.size(); ++i)
            require(due[i - 1].releaseUs <= due[i].releaseUs);
    }
    return 0;
}
