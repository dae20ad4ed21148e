// The rooms without sockets: who hears what, in which order, and who is closed for what.
#include <gtest/gtest.h>

#include "relay_rooms.h"

namespace {

// "/" and the code; built by appending, which GCC 12 does not mistake for an overlapping copy.
std::string roomPath(const std::string& code)
{
    std::string path = "/";
    path += code;
    return path;
}

using Bytes = std::vector<uint8_t>;

// Test harness around one Relay with a hand-driven clock in microseconds and reproducible random
// draws; every call clears actions first, so to, joinedOf and closureOf only ever see what the
// last call produced.
struct Rooms {
    Relay relay;
    RelayActions actions;
    int64_t now = 1'000'000;
    uint64_t nextRandom = 12345;

    Rooms()
    {
        // Each draw moves nextRandom on by a fixed step, so room codes are the same from run to
        // run yet differ from one draw to the next.
        relay.random = [this] { return nextRandom += 0x9e3779b97f4a7c15u; };
    }

    ConnectionId join(const std::string& path)
    {
        actions = {};
        return connectSite(relay, path, now, actions);
    }

    void send(ConnectionId who, uint16_t target, const Bytes& payload)
    {
        Bytes bytes;
        // A failed encode returns from this helper only, so raw is never called with a half-built
        // envelope.
        ASSERT_TRUE(encodeSend(target, payload.data(), payload.size(), bytes));
        raw(who, bytes);
    }

    // final defaults to true, so one call carries a whole message; passing false leaves the bytes
    // waiting as a fragment.
    void raw(ConnectionId who, const Bytes& bytes, bool final = true)
    {
        actions = {};
        receiveFragment(relay, who, bytes.data(), bytes.size(), final, now, actions);
    }

    void leave(ConnectionId who)
    {
        actions = {};
        disconnectSite(relay, who, now, actions);
    }

    // The messages each connection received from the last call.
    std::vector<Bytes> to(ConnectionId who) const
    {
        std::vector<Bytes> got;
        // Deliveries are kept in the order the relay queued them, so comparing whole vectors also
        // checks ordering.
        for (const Delivery& delivery : actions.deliveries)
            if (delivery.to == who)
                got.push_back(delivery.bytes);
        return got;
    }

    JoinedMessage joinedOf(ConnectionId who) const
    {
        JoinedMessage joined;
        auto got = to(who);
        // The answer to a join must be the single delivery to that connection; anything else fails
        // here and leaves joined default-built.
        EXPECT_EQ(got.size(), 1u);
        if (!got.empty()) {
            EXPECT_TRUE(decodeJoined(got[0].data(), got[0].size(), joined));
        }
        return joined;
    }

    const Closure* closureOf(ConnectionId who) const
    {
        // The pointer aims into actions, so it is only good until the next join, send, raw or
        // leave resets that.
        for (const Closure& closure : actions.closures)
            if (closure.who == who)
                return &closure;
        return nullptr;
    }
};

Bytes from(uint16_t sender, const Bytes& payload)
{
    Bytes bytes;
    // Builds what the relay should forward: the bytes of a send, restamped with the sender's site
    // id.
    encodeFrom(sender, payload.data(), payload.size(), bytes);
    return bytes;
}

Bytes peer(EnvelopeKind kind, uint16_t site)
{
    Bytes bytes;
    (kind == EnvelopePeerJoined ? encodePeerJoined : encodePeerLeft)(site, bytes);
    return bytes;
}

TEST(RelayRooms, NoCodeMakesANewRoomAndTheCodeJoinsIt)
{
    Rooms rooms;
    ConnectionId host = rooms.join("/");
    JoinedMessage first = rooms.joinedOf(host);
    EXPECT_EQ(first.room.size(), roomCodeLength);
    EXPECT_EQ(first.you, 1);
    EXPECT_EQ(first.present, (std::vector<uint16_t>{1}));

    // Lowercasing the code shows that joining forgives case.
    std::string lower = first.room;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(c));
    ConnectionId guest = rooms.join(roomPath(lower));
    JoinedMessage second = rooms.joinedOf(guest);
    EXPECT_EQ(second.room, first.room);
    EXPECT_EQ(second.you, 2);
    EXPECT_EQ(second.present, (std::vector<uint16_t>{1, 2}));
    EXPECT_EQ(rooms.to(host), std::vector<Bytes>{peer(EnvelopePeerJoined, 2)});

    // "/new" opens a room as "/" does, and site ids start at 1 again in each room.
    ConnectionId other = rooms.join("/new");
    EXPECT_NE(rooms.joinedOf(other).room, first.room);
    EXPECT_EQ(rooms.joinedOf(other).you, 1);
}

TEST(RelayRooms, AShardRelaysCodesAllBeginWithItsLetter)
{
    Rooms rooms;
    // With shard 'K', each of 20 joins to "/" opens its own room, and every code still starts with
    // K.
    rooms.relay.shard = 'K';
    for (int i = 0; i < 20; ++i) {
        JoinedMessage joined = rooms.joinedOf(rooms.join("/"));
        ASSERT_EQ(joined.room.size(), roomCodeLength);
        EXPECT_EQ(joined.room[0], 'K') << joined.room;
    }
    EXPECT_EQ(rooms.relay.rooms.size(), 20u);
}

TEST(RelayRooms, PathsThatAreNotRoomsAreRefusedWithAReason)
{
    struct Case {
        std::string path;
        uint16_t code;
    };
    Rooms rooms;
    rooms.join("/");
    // Malformed paths (empty, too short, too long, a trailing slash, U outside the alphabet) get
    // CloseBadRoomCode; well-formed codes that no room holds get CloseNoSuchRoom.
    const Case cases[] = {
        {"", CloseBadRoomCode},
        {"/x", CloseBadRoomCode},
        {"/ABCDEFGHJKM", CloseBadRoomCode},
        {"/ABCDEFGHJ/", CloseBadRoomCode},
        {"//", CloseBadRoomCode},
        {"/ABCDEFGHJU", CloseBadRoomCode},
        {"/ZZZZZZZZZZ", CloseNoSuchRoom},
        {"/0000000000", CloseNoSuchRoom},
    };
    for (const Case& c : cases) {
        ConnectionId id = rooms.join(c.path);
        const Closure* closure = rooms.closureOf(id);
        ASSERT_NE(closure, nullptr) << c.path;
        EXPECT_EQ(closure->code, c.code) << c.path;
        EXPECT_FALSE(closure->reason.empty());
        EXPECT_TRUE(rooms.actions.deliveries.empty()) << c.path;
        EXPECT_FALSE(rooms.relay.connections.contains(id)) << c.path;
    }
}

TEST(RelayRooms, ASitePastTheRoomsSizeIsRefusedAndTheRoomGoesOn)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    std::string code = rooms.joinedOf(a).room;
    ConnectionId b = rooms.join(roomPath(code));
    // a and b plus this loop bring the room to exactly maxSitesPerRoom sites, so the next join is
    // one too many.
    for (int i = 2; i < maxSitesPerRoom; ++i)
        rooms.join(roomPath(code));
    ConnectionId fourth = rooms.join(roomPath(code));
    ASSERT_NE(rooms.closureOf(fourth), nullptr);
    EXPECT_EQ(rooms.closureOf(fourth)->code, CloseRoomFull);
    EXPECT_EQ(rooms.closureOf(fourth)->reason, "room full");
    EXPECT_TRUE(rooms.actions.deliveries.empty());

    // b still reaches a as site 2: the refusal left the room as it was.
    rooms.send(b, everySite, {5});
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{from(2, {5})});
}

TEST(RelayRooms, SendsReachTheOthersInOrderOrTheirTarget)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    std::string code = roomPath(rooms.joinedOf(a).room);
    ConnectionId b = rooms.join(code);
    ConnectionId c = rooms.join(code);

    // A send to everySite reaches every other site but never its sender.
    rooms.send(a, everySite, {1, 2});
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{});
    EXPECT_EQ(rooms.to(b), std::vector<Bytes>{from(1, {1, 2})});
    EXPECT_EQ(rooms.to(c), std::vector<Bytes>{from(1, {1, 2})});

    struct Case {
        uint16_t target;
        std::vector<ConnectionId> reached;
    };
    // Site ids are a's 1, b's 2 and c's 3, so 4 and 0xffff name nobody, and a send aimed at its
    // own sender goes nowhere.
    const Case cases[] = {{2, {b}}, {3, {c}}, {1, {}} /* itself */, {4, {}} /* nobody */, {0xffff, {}}};
    for (const Case& k : cases) {
        rooms.send(a, k.target, {9});
        for (ConnectionId id : {a, b, c}) {
            bool reached = std::find(k.reached.begin(), k.reached.end(), id) != k.reached.end();
            EXPECT_EQ(rooms.to(id).size(), reached ? 1u : 0u) << "target " << k.target;
        }
    }

    // An empty payload is still forwarded.
    rooms.send(b, everySite, {});
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{from(2, {})});
}

TEST(RelayRooms, LeavingIsHeardAndIdsAreNeverReused)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    std::string code = roomPath(rooms.joinedOf(a).room);
    ConnectionId b = rooms.join(code);
    ConnectionId c = rooms.join(code);
    rooms.leave(b);
    // b's id 2 is announced as gone to both sites that stay.
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{peer(EnvelopePeerLeft, 2)});
    EXPECT_EQ(rooms.to(c), std::vector<Bytes>{peer(EnvelopePeerLeft, 2)});

    ConnectionId d = rooms.join(code);
    // The next joiner gets 4, not the freed 2.
    EXPECT_EQ(rooms.joinedOf(d).you, 4);
    EXPECT_EQ(rooms.joinedOf(d).present, (std::vector<uint16_t>{1, 3, 4}));

    rooms.leave(b); // twice: nothing
    EXPECT_TRUE(rooms.actions.deliveries.empty());
    for (ConnectionId id : {a, c, d})
        rooms.leave(id);
    // The room is removed once its last site leaves, and its code then refuses joins.
    EXPECT_TRUE(rooms.relay.rooms.empty());
    ConnectionId late = rooms.join(code);
    ASSERT_NE(rooms.closureOf(late), nullptr);
    EXPECT_EQ(rooms.closureOf(late)->code, CloseNoSuchRoom);
}

TEST(RelayRooms, ARoomThatHandedOutEveryIdTakesNoMore)
{
    Rooms rooms;
    ConnectionId keeper = rooms.join("/");
    std::string code = roomPath(rooms.joinedOf(keeper).room);
    // The keeper holds id 1 while ids 2 to 65535 are each handed out and given back; with every
    // 16-bit id used once, the room refuses the next join with CloseRoomExhausted though only one
    // site is in it.
    for (int i = 2; i <= 0xffff; ++i) {
        ConnectionId id = rooms.join(code);
        ASSERT_EQ(rooms.closureOf(id), nullptr) << i;
        rooms.leave(id);
    }
    ConnectionId refused = rooms.join(code);
    ASSERT_NE(rooms.closureOf(refused), nullptr);
    EXPECT_EQ(rooms.closureOf(refused)->code, CloseRoomExhausted);
}

TEST(RelayRooms, BrokenRulesCloseOnlyTheirConnection)
{
    struct Case {
        const char* what;
        std::vector<Bytes> fragments; // all but the last are not final
        uint16_t code;
    };
    Bytes tooBig(maxSendBytes + 1, 0);
    tooBig[0] = EnvelopeSend;
    // Two halves of maxSendBytes / 2 + 1 bytes add up past the limit; with a limit of 1000 that is
    // 501 + 501 = 1002.
    Bytes half(maxSendBytes / 2 + 1, 0);
    half[0] = EnvelopeSend;
    // The last three are a client sending a from envelope, a bare kind byte with nothing after it,
    // and bytes that are not an envelope at all.
    const Case cases[] = {
        {"one message over the size", {tooBig}, CloseTooBig},
        {"fragments adding up over the size", {half, half}, CloseTooBig},
        {"not a send", {{EnvelopeFrom, 1, 0}}, CloseBadMessage},
        {"too short", {{EnvelopeSend}}, CloseBadMessage},
        {"text", {{'h', 'i', '!'}}, CloseBadMessage},
    };
    for (const Case& c : cases) {
        // A fresh relay per case; elsewhere sits in a second room to show a broken rule in one
        // room does not touch another.
        Rooms rooms;
        ConnectionId a = rooms.join("/");
        ConnectionId b = rooms.join(roomPath(rooms.joinedOf(a).room));
        ConnectionId elsewhere = rooms.join("/");
        for (size_t i = 0; i < c.fragments.size(); ++i)
            rooms.raw(b, c.fragments[i], i + 1 == c.fragments.size());
        ASSERT_NE(rooms.closureOf(b), nullptr) << c.what;
        EXPECT_EQ(rooms.closureOf(b)->code, c.code) << c.what;
        // The broken rule closes b as if it had left: a hears the peer-left for id 2.
        EXPECT_EQ(rooms.to(a), std::vector<Bytes>{peer(EnvelopePeerLeft, 2)}) << c.what;
        EXPECT_FALSE(rooms.relay.connections.contains(b));
        rooms.send(a, everySite, {1}); // the room and the others go on
        EXPECT_EQ(rooms.to(b).size(), 0u);
        EXPECT_TRUE(rooms.relay.connections.contains(elsewhere));
    }
}

TEST(RelayRooms, FragmentsWithinTheSizeMakeOneMessage)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    ConnectionId b = rooms.join(roomPath(rooms.joinedOf(a).room));
    // Nothing is delivered while the message is still unfinished; the pieces only become one
    // envelope on the final one.
    rooms.raw(b, {EnvelopeSend, 0}, false);
    EXPECT_TRUE(rooms.actions.deliveries.empty());
    rooms.raw(b, {0, 7}, false);
    rooms.raw(b, {8}, true);
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{from(2, {7, 8})});
    rooms.send(b, everySite, {3}); // and the next message starts afresh
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{from(2, {3})});
}

TEST(RelayRooms, AFloodClosesItsSenderOnly)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    ConnectionId b = rooms.join(roomPath(rooms.joinedOf(a).room));
    // 480 messages at one instant fit in the burst allowance.
    for (int i = 0; i < 480; ++i) {
        rooms.send(b, everySite, {1});
        ASSERT_EQ(rooms.closureOf(b), nullptr) << i;
    }
    // 120 more messages in half a second comes to 240 a second.
    rooms.now += 500'000; // half a second earns 120 more
    for (int i = 0; i < 120; ++i) {
        rooms.send(b, everySite, {1});
        ASSERT_EQ(rooms.closureOf(b), nullptr) << i;
    }
    // The 601st message over that half second is one too many and closes b with "too many
    // messages".
    rooms.send(b, everySite, {1});
    ASSERT_NE(rooms.closureOf(b), nullptr);
    EXPECT_EQ(rooms.closureOf(b)->code, CloseBadMessage);
    EXPECT_EQ(rooms.closureOf(b)->reason, "too many messages");
    rooms.send(a, everySite, {1});
    EXPECT_EQ(rooms.closureOf(a), nullptr);
}

TEST(RelayRooms, TheBurstCountsMessagesNotThePiecesTheyArriveIn)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    ConnectionId b = rooms.join(roomPath(rooms.joinedOf(a).room));
    Bytes whole;
    // A full-size payload, split after 700 bytes of its envelope, so each message arrives in two
    // pieces.
    Bytes payload(maxPayloadBytes, 7);
    ASSERT_TRUE(encodeSend(everySite, payload.data(), payload.size(), whole));
    Bytes head(whole.begin(), whole.begin() + 700), tail(whole.begin() + 700, whole.end());
    // 960 pieces pass because the count is per message, not per piece.
    for (int i = 0; i < 480; ++i) {
        rooms.raw(b, head, false);
        rooms.raw(b, tail, true);
        ASSERT_EQ(rooms.closureOf(b), nullptr) << i;
        ASSERT_EQ(rooms.to(a).size(), 1u) << i;
    }
    // The 481st message is refused on its first piece, before its tail arrives.
    rooms.raw(b, head, false);
    ASSERT_NE(rooms.closureOf(b), nullptr);
    EXPECT_EQ(rooms.closureOf(b)->reason, "too many messages");
}

TEST(RelayRooms, AMessageLeftUnfinishedClosesItsSenderButQuietSitesStay)
{
    Rooms rooms;
    ConnectionId quiet = rooms.join("/");
    std::string code = roomPath(rooms.joinedOf(quiet).room);
    ConnectionId slow = rooms.join(code);
    rooms.raw(slow, {EnvelopeSend, 0}, false);
    // unfinishedSinceUs reports when an unfinished message began, and -1 for a connection with
    // nothing pending.
    EXPECT_EQ(unfinishedSinceUs(rooms.relay, slow), rooms.now);
    EXPECT_EQ(unfinishedSinceUs(rooms.relay, quiet), -1);
    int64_t began = rooms.now;
    struct Case {
        int64_t afterUs;
        bool closed;
    };
    // The limit is 5 seconds from the first piece: 4,999,999 µs passes, 5,000,000 µs closes.
    for (const Case& c : {Case{4'000'000, false}, Case{4'999'999, false}, Case{5'000'000, true}}) {
        rooms.now = began + c.afterUs;
        // The timer is not reset by later pieces; it still counts from the first one.
        rooms.raw(slow, {0}, false); // another byte now and then does not make it younger
        rooms.actions = {};
        for (ConnectionId id : {quiet, slow})
            closeIfUnfinished(rooms.relay, id, rooms.now, rooms.actions);
        EXPECT_EQ(rooms.closureOf(slow) != nullptr, c.closed) << c.afterUs;
        EXPECT_EQ(rooms.closureOf(quiet), nullptr) << c.afterUs;
    }
    EXPECT_EQ(rooms.closureOf(slow)->code, CloseBadMessage);
    EXPECT_EQ(rooms.closureOf(slow)->reason, "message unfinished");

    // A connection with no unfinished message is never closed for idling, even after an hour.
    rooms.now += 3'600'000'000; // an hour in a room without a word
    rooms.actions = {};
    closeIfUnfinished(rooms.relay, quiet, rooms.now, rooms.actions);
    EXPECT_TRUE(rooms.actions.closures.empty());
    ConnectionId next = rooms.join(code);
    // A message that ends clears the timer back to -1.
    rooms.raw(next, {EnvelopeSend, 0}, false);
    rooms.raw(next, {0, 1}, true); // finished: nothing left to close it for
    EXPECT_EQ(unfinishedSinceUs(rooms.relay, next), -1);
}

TEST(RelayRooms, SixtyASecondGoesOnForever)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    // 36,000 sends, one every 16,666 µs, for ten minutes: a steady 60 a second stays within the
    // allowance indefinitely.
    for (int i = 0; i < 60 * 600; ++i) {
        rooms.now += 16'666;
        rooms.send(a, everySite, {1});
        ASSERT_EQ(rooms.closureOf(a), nullptr) << i;
    }
}

TEST(RelayRooms, TheRelayRefusesConnectionsOverItsCapKeepingAnEighthForOpenRooms)
{
    Rooms rooms;
    // An eighth of 16 is 2, so new rooms may use at most 14 connections.
    rooms.relay.limits.maxConnections = 16;
    std::vector<std::string> codes;
    for (int i = 0; i < 14; ++i) {
        ConnectionId host = rooms.join("/");
        ASSERT_EQ(rooms.closureOf(host), nullptr) << i;
        codes.push_back(roomPath(rooms.joinedOf(host).room));
    }
    // New rooms stop at 14 of 16; the last two places are for sites joining a room already open.
    ConnectionId stranger = rooms.join("/new");
    ASSERT_NE(rooms.closureOf(stranger), nullptr);
    EXPECT_EQ(rooms.closureOf(stranger)->code, CloseRelayFull);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(rooms.closureOf(rooms.join(codes[static_cast<size_t>(i)])), nullptr) << i;
    // With 16 connections open, even a join to an open room is refused with CloseRelayFull.
    ConnectionId over = rooms.join(codes[2]);
    ASSERT_NE(rooms.closureOf(over), nullptr);
    EXPECT_EQ(rooms.closureOf(over)->code, CloseRelayFull);
}

TEST(RelayRooms, DelayAndJitterKeepEachSendersOrder)
{
    Rooms rooms;
    rooms.relay.limits.delayUs = 50'000;
    rooms.relay.limits.jitterUs = 30'000;
    ConnectionId a = rooms.join("/");
    EXPECT_EQ(rooms.actions.deliveries[0].releaseUs, rooms.now); // the answer to a join is not held
    ConnectionId b = rooms.join(roomPath(rooms.joinedOf(a).room));
    int64_t last = 0;
    // Sends are 1 ms apart but jitter spans 30 ms, so random delays alone could swap two messages;
    // each release must still fall inside now + 50,000 to now + 80,000 µs and never before the
    // previous one.
    for (int i = 0; i < 200; ++i) {
        rooms.now += 1000;
        rooms.send(b, everySite, {static_cast<uint8_t>(i)});
        ASSERT_EQ(rooms.actions.deliveries.size(), 1u);
        int64_t release = rooms.actions.deliveries[0].releaseUs;
        EXPECT_GE(release, rooms.now + 50'000);
        EXPECT_LE(release, rooms.now + 80'000);
        EXPECT_GE(release, last);
        last = release;
    }
    rooms.leave(b); // the news of leaving comes after its messages
    EXPECT_GE(rooms.actions.deliveries[0].releaseUs, last);
}

TEST(RelayRooms, ADrainingRelayTakesNoNewRoomButKeepsItsOpenOnes)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    std::string code = roomPath(rooms.joinedOf(a).room);
    rooms.relay.draining = true;
    // Draining refuses both ways of opening a room, with CloseRestarting, and no room record is
    // written.
    for (const char* path : {"/", "/new"}) {
        ConnectionId refused = rooms.join(path);
        ASSERT_NE(rooms.closureOf(refused), nullptr) << path;
        EXPECT_EQ(rooms.closureOf(refused)->code, CloseRestarting);
        EXPECT_TRUE(rooms.actions.rooms.empty());
    }
    // A site can still join a room that was already open, and messages flow there as before.
    ConnectionId b = rooms.join(code);
    EXPECT_EQ(rooms.joinedOf(b).you, 2);
    rooms.send(b, everySite, {4});
    EXPECT_EQ(rooms.to(a), std::vector<Bytes>{from(2, {4})});
}

TEST(RelayRooms, ARoomsOpeningAndEndingAreRecordedWithWhy)
{
    Rooms rooms;
    ConnectionId a = rooms.join("/");
    ASSERT_EQ(rooms.actions.rooms.size(), 1u);
    // Copied, not referenced, because the later joins reset actions; ended below is read before
    // any further call.
    const RoomRecord opened = rooms.actions.rooms[0];
    EXPECT_TRUE(opened.opened);
    EXPECT_EQ(opened.code, rooms.joinedOf(a).room);
    ConnectionId b = rooms.join(roomPath(opened.code));
    ConnectionId c = rooms.join(roomPath(opened.code));
    // Joining a room that is already open records nothing; only opening and ending are recorded.
    EXPECT_TRUE(rooms.actions.rooms.empty());
    rooms.now += 2'500'000;
    rooms.leave(a);
    rooms.leave(b);
    EXPECT_TRUE(rooms.actions.rooms.empty());
    rooms.raw(c, {EnvelopeFrom, 1, 0}); // the last site is closed for a broken rule
    ASSERT_EQ(rooms.actions.rooms.size(), 1u);
    const RoomRecord& ended = rooms.actions.rooms[0];
    EXPECT_FALSE(ended.opened);
    EXPECT_EQ(ended.code, opened.code);
    // sites counts every site that joined over the room's life (3), not those left at the end;
    // lastedUs is the 2,500,000 µs between opening and ending; reason is the closure reason of the
    // last site.
    EXPECT_EQ(ended.sites, 3);
    EXPECT_EQ(ended.lastedUs, 2'500'000);
    EXPECT_EQ(ended.reason, "not a send envelope");
}

} // namespace
