/*
 * Holds the relay's room logic as functions over Relay that write what the server must do into
 * RelayActions: deliveries of bytes to a connection at a release time, closures, and room open and
 * close records. connectSite places a connection in a new or named room; receiveFragment joins
 * WebSocket fragments into one message, rate-limits it, decodes a Send envelope and fans it out as
 * From messages. closeSite, disconnectSite and closeIfUnfinished all remove a connection through
 * leaveRoom, which tells the remaining sites or forgets an emptied room. releaseTime keeps each
 * sender's release times non-decreasing.
 */
#include "relay_rooms.h"

#include <algorithm>

#include "net/room_code.h"

namespace {

void refuse(ConnectionId who, uint16_t code, std::string reason, RelayActions& actions)
{
    // Only records the closure; closeSite removes the connection from its room first.
    actions.closures.push_back({who, code, std::move(reason)});
}

// When a message from sender, relayed now, may be written: the delay and a jitter draw, never before the
// sender's previous message, so that a jitter never reorders one site's messages.
int64_t releaseTime(Relay& relay, Connection& sender, int64_t nowUs)
{
    // With a 50 ms delay and 20 ms jitter, a message at nowUs is released 50,000 us later plus a
    // draw from 0 to 20,000 us; if the sender's previous message is due later still, this one
    // takes that time.
    int64_t release = nowUs + relay.limits.delayUs;
    if (relay.limits.jitterUs > 0)
        release += static_cast<int64_t>(relay.random() % static_cast<uint64_t>(relay.limits.jitterUs + 1));
    release = std::max(release, sender.lastReleaseUs);
    sender.lastReleaseUs = release;
    return release;
}

bool takeToken(const RelayLimits& limits, TokenBucket& bucket, int64_t nowUs)
{
    if (nowUs > bucket.lastUs) {
        // A bucket for each connection, refilled at messagesPerSecond up to burstMessages;
        // connectSite starts it full.
        double refill = static_cast<double>(nowUs - bucket.lastUs) * limits.messagesPerSecond / 1e6;
        bucket.tokens = std::min(limits.burstMessages, bucket.tokens + refill);
        bucket.lastUs = nowUs;
    }
    if (bucket.tokens < 1)
        return false;
    bucket.tokens -= 1;
    return true;
}

std::string freshRoomCode(Relay& relay)
{
    // 50 random bits make a collision with an open room a rarity; drawing again makes it harmless.
    for (;;) {
        // Draws again until the code names no open room.
        std::string code = makeRoomCode(relay.random(), relay.shard);
        if (!relay.rooms.contains(code))
            return code;
    }
}

// Removes the connection from its room and tells the others; forgets the room once empty, why being the
// reason its last site went.
void leaveRoom(Relay& relay, ConnectionId id, int64_t nowUs, const std::string& why, RelayActions& actions)
{
    auto found = relay.connections.find(id);
    if (found == relay.connections.end())
        return;
    Connection& leaving = found->second;
    // at() relies on every connection in relay.connections naming a room that exists, which
    // connectSite and leaveRoom keep.
    Room& room = relay.rooms.at(leaving.room);
    std::erase_if(room.sites, [id](const RoomSite& site) { return site.connection == id; });
    if (!room.sites.empty()) {
        // One release time serves all PeerLeft messages, so one draw advances the leaver's
        // lastReleaseUs.
        int64_t release = releaseTime(relay, leaving, nowUs);
        for (const RoomSite& other : room.sites) {
            Delivery& delivery = actions.deliveries.emplace_back(Delivery{other.connection, release, {}});
            encodePeerLeft(leaving.site, delivery.bytes);
        }
    } else {
        // nextSite is the id the next site would get; once it has wrapped to 0 every id up to
        // 0xffff was handed out, so that count is reported.
        int sites = room.nextSite == 0 ? 0xffff : room.nextSite - 1;
        actions.rooms.push_back({room.code, false, sites, nowUs - room.openedUs, why});
        // The connection is erased last because leaving.room is read here and leaving.site above.
        relay.rooms.erase(leaving.room);
    }
    relay.connections.erase(found);
}

void relaySend(Relay& relay, ConnectionId id, Connection& sender, const SendMessage& send, int64_t nowUs,
               RelayActions& actions)
{
    const Room& room = relay.rooms.at(sender.room);
    // The time is drawn only once a recipient exists, so a Send that reaches no one leaves
    // lastReleaseUs and the random draw alone.
    int64_t release = -1;
    for (const RoomSite& other : room.sites) {
        // The sender never gets its own message; otherwise either every site or only the one whose
        // id matches the target.
        if (other.connection == id || (send.target != everySite && send.target != other.id))
            continue;
        if (release < 0)
            release = releaseTime(relay, sender, nowUs);
        Delivery& delivery = actions.deliveries.emplace_back(Delivery{other.connection, release, {}});
        delivery.bytes.reserve(fromHeaderBytes + send.payloadSize);
        encodeFrom(sender.site, send.payload, send.payloadSize, delivery.bytes);
    }
}

} // namespace

ConnectionId connectSite(Relay& relay, std::string_view path, int64_t nowUs, RelayActions& actions)
{
    // A wrapped counter restarts at 1, skipping 0.
    ConnectionId id = relay.nextConnection++;
    if (relay.nextConnection == 0)
        relay.nextConnection = 1;
    std::string code;
    bool fresh = path == "/" || path == "/new";
    // An eighth of the connections is kept for sites joining an open room, so that strangers making rooms
    // cannot keep a room's own players out.
    size_t cap = relay.limits.maxConnections - (fresh ? relay.limits.maxConnections / 8 : 0);
    // A refused connection still gets an id, so its closure can name it, but it is never stored in
    // relay.connections.
    if (relay.connections.size() >= cap) {
        refuse(id, CloseRelayFull, "relay full", actions);
        return id;
    }
    if (fresh && relay.draining) {
        refuse(id, CloseRestarting, "relay restarting: try again", actions);
        return id;
    }
    if (fresh) {
        code = freshRoomCode(relay);
    } else if (path.empty() || path[0] != '/' || !parseRoomCode(path.substr(1), code)) {
        refuse(id, CloseBadRoomCode, "malformed room code", actions);
        return id;
    } else if (!relay.rooms.contains(code)) {
        refuse(id, CloseNoSuchRoom, "no such room", actions);
        return id;
    }
    // For a fresh code operator[] creates the room, since freshRoomCode chose a code not in use;
    // for a join the room already exists.
    Room& room = relay.rooms[code];
    if (fresh) {
        room.code = code;
        room.openedUs = nowUs;
        actions.rooms.push_back({code, true, 0, 0, {}});
    }
    if (room.sites.size() >= static_cast<size_t>(maxSitesPerRoom)) {
        refuse(id, CloseRoomFull, "room full", actions);
        return id;
    }
    if (room.nextSite == 0) {
        refuse(id, CloseRoomExhausted, "room has seen too many sites; make a new one", actions);
        return id;
    }

    Connection& joining = relay.connections[id];
    joining.room = code;
    joining.site = room.nextSite++;
    joining.bucket = {relay.limits.burstMessages, nowUs};
    room.sites.push_back({id, joining.site});

    // The newcomer's Joined goes out at nowUs without delay or jitter, and its list of present
    // sites includes the newcomer.
    JoinedMessage joined{code, joining.site, {}};
    for (const RoomSite& site : room.sites)
        joined.present.push_back(site.id);
    encodeJoined(joined, actions.deliveries.emplace_back(Delivery{id, nowUs, {}}).bytes);
    if (room.sites.size() > 1) {
        int64_t release = releaseTime(relay, joining, nowUs);
        for (const RoomSite& other : room.sites)
            if (other.connection != id)
                encodePeerJoined(joining.site,
                                 actions.deliveries.emplace_back(Delivery{other.connection, release, {}}).bytes);
    }
    return id;
}

void receiveFragment(Relay& relay, ConnectionId id, const uint8_t* bytes, size_t size, bool final, int64_t nowUs,
                     RelayActions& actions)
{
    auto found = relay.connections.find(id);
    if (found == relay.connections.end())
        return;
    Connection& sender = found->second;
    // A negative messageSinceUs means no message is in progress, so a token is taken once per
    // message, at its first fragment.
    if (sender.messageSinceUs < 0) {
        if (!takeToken(relay.limits, sender.bucket, nowUs)) {
            closeSite(relay, id, CloseBadMessage, "too many messages", nowUs, actions);
            return;
        }
        sender.messageSinceUs = nowUs;
    }
    // Checked before copying, against the bytes held plus this fragment, so a long message is
    // closed as soon as it passes maxMessageBytes.
    if (sender.partial.size() + size > relay.limits.maxMessageBytes) {
        closeSite(relay, id, CloseTooBig, "message too big", nowUs, actions);
        return;
    }
    // A message that arrives in one final fragment is decoded straight from the caller's bytes;
    // any other is gathered in partial first.
    if (!final || !sender.partial.empty()) {
        sender.partial.insert(sender.partial.end(), bytes, bytes + size);
        if (!final)
            return;
        bytes = sender.partial.data();
        size = sender.partial.size();
    }
    SendMessage send;
    if (!decodeSend(bytes, size, send)) {
        closeSite(relay, id, CloseBadMessage, "not a send envelope", nowUs, actions);
        return;
    }
    relaySend(relay, id, sender, send, nowUs, actions);
    // Cleared only after relaySend, since the bytes just decoded may be partial's own buffer.
    sender.partial.clear();
    sender.messageSinceUs = -1;
}

int64_t unfinishedSinceUs(const Relay& relay, ConnectionId id)
{
    auto found = relay.connections.find(id);
    return found == relay.connections.end() ? -1 : found->second.messageSinceUs;
}

void closeIfUnfinished(Relay& relay, ConnectionId id, int64_t nowUs, RelayActions& actions)
{
    int64_t since = unfinishedSinceUs(relay, id);
    // since is -1 for no message in progress or an unknown id, which never closes; otherwise a
    // message in progress for unfinishedUs or longer closes the connection.
    if (since >= 0 && nowUs - since >= relay.limits.unfinishedUs)
        closeSite(relay, id, CloseBadMessage, "message unfinished", nowUs, actions);
}

void disconnectSite(Relay& relay, ConnectionId id, int64_t nowUs, RelayActions& actions)
{
    // The reason reaches the room record only when this site was the last one.
    leaveRoom(relay, id, nowUs, "last site left", actions);
}

void closeSite(Relay& relay, ConnectionId id, uint16_t code, std::string reason, int64_t nowUs, RelayActions& actions)
{
    // An id already removed is ignored, so closing twice records one closure.
    if (!relay.connections.contains(id))
        return;
    // leaveRoom copies the reason before refuse moves it, so this order keeps both intact.
    leaveRoom(relay, id, nowUs, reason, actions);
    refuse(id, code, std::move(reason), actions);
}
