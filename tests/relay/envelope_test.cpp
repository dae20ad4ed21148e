// The envelope byte by byte, as the game and the page will read and write it.
#include <gtest/gtest.h>

#include "net/relay_envelope.h"
#include "net/relay_event.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The layout is the kind 0x01, the protocol version, the ten room characters, the site's own id
// little-endian (0x0203 as 0x03, 0x02), a one-byte count of present ids and then each id
// little-endian.
TEST(RelayEnvelope, JoinedIsLaidOutByteByByte)
{
    Bytes out;
    encodeJoined({"0123456789", 0x0203, {0x0102, 0x0203}}, out);
    Bytes expected = {
        0x01, relayProtocolVersion, '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0x03, 0x02, 2, 0x02, 0x01, 0x03,
        0x02};
    EXPECT_EQ(out, expected);
    JoinedMessage back;
    // Decoding the bytes just written gives back all three fields.
    ASSERT_TRUE(decodeJoined(out.data(), out.size(), back));
    EXPECT_EQ(back.room, "0123456789");
    EXPECT_EQ(back.you, 0x0203);
    EXPECT_EQ(back.present, (std::vector<uint16_t>{0x0102, 0x0203}));
}

// Kind byte then the id little-endian: 0x1234 becomes 0x34, 0x12, and 7 becomes 7, 0.
TEST(RelayEnvelope, SiteMessagesAreKindAndLittleEndianId)
{
    Bytes joined, left;
    encodePeerJoined(0x1234, joined);
    encodePeerLeft(7, left);
    EXPECT_EQ(joined, (Bytes{0x02, 0x34, 0x12}));
    EXPECT_EQ(left, (Bytes{0x03, 7, 0}));
    uint16_t site = 0;
    EXPECT_TRUE(decodePeerSite(left.data(), left.size(), EnvelopePeerLeft, site));
    EXPECT_EQ(site, 7);
    // The kind byte must match the one asked for, so a PeerLeft read as a PeerJoined is refused.
    EXPECT_FALSE(decodePeerSite(left.data(), left.size(), EnvelopePeerJoined, site));
}

// From (0x04) names its sender and Send (0x10) its target, each as a little-endian id, and the
// payload follows unchanged.
TEST(RelayEnvelope, FromAndSendCarryThePayloadAsIs)
{
    const uint8_t payload[] = {9, 8, 7};
    Bytes from, send;
    encodeFrom(2, payload, 3, from);
    ASSERT_TRUE(encodeSend(3, payload, 3, send));
    EXPECT_EQ(from, (Bytes{0x04, 2, 0, 9, 8, 7}));
    EXPECT_EQ(send, (Bytes{0x10, 3, 0, 9, 8, 7}));
    SendMessage decoded;
    ASSERT_TRUE(decodeSend(send.data(), send.size(), decoded));
    EXPECT_EQ(decoded.target, 3);
    EXPECT_EQ(Bytes(decoded.payload, decoded.payload + decoded.payloadSize), Bytes(payload, payload + 3));
}

// The largest payload accepted encodes to exactly maxSendBytes; one byte more returns false and
// writes nothing.
TEST(RelayEnvelope, SendRefusesOversizedPayloads)
{
    Bytes largest(maxPayloadBytes, 1), tooLarge(maxPayloadBytes + 1, 1), out;
    EXPECT_TRUE(encodeSend(everySite, largest.data(), largest.size(), out));
    // With the three-byte Send header seen above, maxSendBytes is maxPayloadBytes plus three.
    EXPECT_EQ(out.size(), maxSendBytes);
    out.clear();
    EXPECT_FALSE(encodeSend(everySite, tooLarge.data(), tooLarge.size(), out));
    EXPECT_TRUE(out.empty());
}

TEST(RelayEnvelope, MalformedMessagesAreRefused)
{
    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Each case fails a different check: no bytes, a header shorter than three bytes, the wrong
    // kind, an unknown kind.
    const Case cases[] = {
        {"empty", {}},
        {"send header cut short", {0x10, 1}},
        {"a from where a send belongs", {0x04, 1, 0}},
        {"unknown kind", {0x7f, 0, 0}},
    };
    for (const Case& c : cases) {
        SendMessage send;
        EXPECT_FALSE(decodeSend(c.bytes.data(), c.bytes.size(), send)) << c.what;
    }
    Bytes joined;
    encodeJoined({"0123456789", 1, {1}}, joined);
    JoinedMessage back;
    // Dropping the last byte cuts the one announced id short.
    Bytes shortJoined(joined.begin(), joined.end() - 1);
    EXPECT_FALSE(decodeJoined(shortJoined.data(), shortJoined.size(), back));
    // A Joined announcing one id must end right after it; one, two or three more bytes are each
    // refused.
    for (const Bytes& more : {Bytes{0}, Bytes{2, 0}, Bytes{2, 0, 3}}) {
        Bytes longJoined = joined; // bytes past the ids the count announces
        longJoined.insert(longJoined.end(), more.begin(), more.end());
        EXPECT_FALSE(decodeJoined(longJoined.data(), longJoined.size(), back)) << more.size() << " bytes more";
    }
    Bytes otherVersion = joined;
    // The version is the byte after the kind; any other value is refused.
    otherVersion[1] = relayProtocolVersion + 1;
    EXPECT_FALSE(decodeJoined(otherVersion.data(), otherVersion.size(), back));
}

// What a site makes of each message: the four the relay sends become their events; anything else, the
// site's own Send among them, is refused.
TEST(RelayEvent, EachMessageTheRelaySendsIsOneEvent)
{
    const uint8_t payload[] = {5, 6};
    Bytes joined, peerJoined, peerLeft, from, emptyFrom, send;
    encodeJoined({"ABCDEFGHJK", 3, {1, 2, 3}}, joined);
    encodePeerJoined(4, peerJoined);
    encodePeerLeft(2, peerLeft);
    encodeFrom(1, payload, 2, from);
    // A From with a null payload of size zero still decodes, as an empty payload.
    encodeFrom(9, nullptr, 0, emptyFrom);
    ASSERT_TRUE(encodeSend(everySite, payload, 2, send));
    Bytes badVersion = joined;
    badVersion[1] = relayProtocolVersion + 1;
    struct Case {
        const char* what;
        Bytes bytes;
        bool taken;
        RelayEventKind kind;
        uint16_t site;
        Bytes payload;
    };
    // Only the four kinds the relay sends are taken; the site's own Send, a wrong version, a
    // message one byte short or long, and an empty or unknown one are refused.
    const Case cases[] = {
        {"joined", joined, true, RelayJoined, 0, {}},
        {"a peer joined", peerJoined, true, RelayPeerJoined, 4, {}},
        {"a peer left", peerLeft, true, RelayPeerLeft, 2, {}},
        {"from", from, true, RelayFrom, 1, {5, 6}},
        {"from with nothing", emptyFrom, true, RelayFrom, 9, {}},
        {"a site's send", send, false, RelayClosed, 0, {}},
        {"joined of another version", badVersion, false, RelayClosed, 0, {}},
        {"a peer joined cut short", Bytes(peerJoined.begin(), peerJoined.end() - 1), false, RelayClosed, 0, {}},
        {"a peer left too long", Bytes{0x03, 1, 0, 0}, false, RelayClosed, 0, {}},
        {"a from without its sender", Bytes{0x04, 1}, false, RelayClosed, 0, {}},
        {"empty", {}, false, RelayClosed, 0, {}},
        {"unknown kind", {0x7f, 1, 0}, false, RelayClosed, 0, {}},
    };
    for (const Case& c : cases) {
        RelayEvent event;
        // Asserted, so a wrong answer stops before an unfilled event is read.
        ASSERT_EQ(decodeRelayEvent(c.bytes.data(), c.bytes.size(), event), c.taken) << c.what;
        if (!c.taken)
            continue;
        EXPECT_EQ(event.kind, c.kind) << c.what;
        EXPECT_EQ(event.site, c.site) << c.what;
        EXPECT_EQ(event.payload, c.payload) << c.what;
    }
    RelayEvent event;
    // The table holds no room or ids, so Joined's details are checked here through event.joined.
    ASSERT_TRUE(decodeRelayEvent(joined.data(), joined.size(), event));
    EXPECT_EQ(event.joined.room, "ABCDEFGHJK");
    EXPECT_EQ(event.joined.you, 3);
    EXPECT_EQ(event.joined.present, (std::vector<uint16_t>{1, 2, 3}));
}

// handOverRelayEvents passes each event to note in queue order, empties the deque and returns the
// count; the lambda checks the flag is false for the first two and already true when the close is
// passed.
TEST(RelayEvent, HandOverGivesEachEventOnceInOrderAndMarksTheClose)
{
    std::deque<RelayEvent> events(3);
    events[0].kind = RelayPeerJoined;
    events[1].kind = RelayFrom;
    events[2].kind = RelayClosed;
    bool closedHandedOver = false;
    std::vector<RelayEventKind> seen;
    const auto note = [&](const RelayEvent& event) {
        EXPECT_EQ(closedHandedOver, event.kind == RelayClosed) << "marked when the close is handed over";
        seen.push_back(event.kind);
    };
    EXPECT_EQ(handOverRelayEvents(events, closedHandedOver, note), 3);
    EXPECT_EQ(seen, (std::vector<RelayEventKind>{RelayPeerJoined, RelayFrom, RelayClosed}));
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(closedHandedOver);
    // A second call on the emptied queue hands over nothing.
    EXPECT_EQ(handOverRelayEvents(events, closedHandedOver, note), 0);
}

} // namespace
