// What one client may do to the real bounzer-relay, tried as an attacker would from 127.0.0.1 (behind a
// balancer, as the addresses a forwarded-for header names), in counts just over each limit.
#include <gtest/gtest.h>

#include "net/relay_envelope.h"
#include "raw_websocket.h"
#include "relay_process.h"

namespace {

// Bounds each relay start and stop and each wait for a message or close, in milliseconds.
constexpr int limitMs = 20000;

// Starts the relay on construction and stops it when the scope ends, expecting stopRelay to return
// 0.
struct Started {
    RelayProcess relay;
    explicit Started(const std::vector<std::string>& arguments)
    {
        EXPECT_TRUE(startRelay(relay, arguments, limitMs)) << "the relay did not start";
    }
    ~Started() { EXPECT_EQ(stopRelay(relay, limitMs), 0); }
};

// Each header line carries its own \r\n, as openRawWebSocket requires.
std::string forwardedFor(const std::string& addresses)
{
    return "X-Forwarded-For: " + addresses + "\r\n";
}

// The room a connection was put in, or "" when it was refused; code and reason say why.
std::string joinedRoom(RawWebSocket& socket, uint16_t& code, std::string& reason)
{
    // When nothing comes or it is not a Joined, the close is awaited; with no close frame the code
    // is left at 0 and the reason empty.
    std::vector<uint8_t> message = awaitRawMessage(socket, limitMs);
    JoinedMessage joined;
    if (!message.empty() && decodeJoined(message.data(), message.size(), joined))
        return joined.room;
    awaitRawClose(socket, limitMs, code, reason);
    return {};
}

// A Send to every site inside a masked binary frame.
std::vector<uint8_t> sendFrame(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> envelope;
    encodeSend(everySite, payload.data(), payload.size(), envelope);
    return webSocketFrame(2, envelope);
}

TEST(RelayGuard, ConnectionsFromOneAddressAreLimited)
{
    struct Case {
        const char* what;
        bool behindProxy;
        std::vector<std::string> forwarded; // the header of each connection after the first four
        std::vector<bool> admitted;
    };
    // The first four come from 10.0.0.1 as the balancer says (from 127.0.0.1 without one).
    const Case cases[] = {
        {"the socket's address, any header ignored", false, {"10.0.0.2", "10.0.0.3"}, {false, false}},
        {"the last forwarded address", true, {"10.0.0.9, 10.0.0.1", "10.0.0.1, 10.0.0.2"}, {false, true}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = {"--max-per-address", "4"};
        if (c.behindProxy)
            arguments.push_back("--behind-proxy");
        // A fresh relay for each case, so counts do not carry over.
        Started started(arguments);
        int port = started.relay.port;
        // The first four stay open until the case ends, so they keep their address's four places.
        std::vector<RawWebSocket> first(4);
        uint16_t code = 0;
        std::string reason;
        for (RawWebSocket& socket : first) {
            ASSERT_TRUE(openRawWebSocket(socket, port, "/", forwardedFor("10.0.0.1"))) << c.what;
            EXPECT_NE(joinedRoom(socket, code, reason), "") << c.what;
        }
        for (size_t i = 0; i < c.forwarded.size(); ++i) {
            // Each extra socket closes at the end of its iteration.
            RawWebSocket more;
            ASSERT_TRUE(openRawWebSocket(more, port, "/", forwardedFor(c.forwarded[i])));
            std::string room = joinedRoom(more, code, reason);
            EXPECT_EQ(!room.empty(), c.admitted[i]) << c.what << ": " << c.forwarded[i];
            if (!c.admitted[i]) {
                EXPECT_EQ(code, CloseAddressFull) << c.what;
                EXPECT_EQ(reason, "too many connections from your address");
            }
        }
        // A connection that goes makes room for another.
        close(first[0].fd);
        // Marked closed so the destructor does not close the descriptor a second time.
        first[0].fd = -1;
        bool admitted = false;
        // The relay may notice the close a little later, so up to 200 connections are tried until
        // one is admitted; each refused one closes as its iteration ends.
        for (int attempt = 0; attempt < 200 && !admitted; ++attempt) {
            RawWebSocket again;
            ASSERT_TRUE(openRawWebSocket(again, port, "/", forwardedFor("10.0.0.1")));
            admitted = !joinedRoom(again, code, reason).empty();
        }
        EXPECT_TRUE(admitted) << c.what;
    }
}

TEST(RelayGuard, AnAddressThatGuessesRoomCodesIsStopped)
{
    // Behind a proxy, so each connection's address is the one its header names.
    Started started({"--behind-proxy"});
    int port = started.relay.port;
    uint16_t code = 0;
    std::string reason;
    RawWebSocket host;
    ASSERT_TRUE(openRawWebSocket(host, port, "/", forwardedFor("10.0.0.5")));
    std::string room = joinedRoom(host, code, reason);
    ASSERT_FALSE(room.empty());

    // Ten wrong codes are answered as such; the eleventh, and then even the right one, are refused.
    for (int guess = 0; guess < 10; ++guess) {
        RawWebSocket guesser;
        // Paths /0000000000 to /0000000009: ten wrong codes of ten characters.
        std::string wrong = "/000000000" + std::to_string(guess);
        ASSERT_TRUE(openRawWebSocket(guesser, port, wrong, forwardedFor("10.0.0.1")));
        EXPECT_EQ(joinedRoom(guesser, code, reason), "");
        EXPECT_EQ(code, CloseNoSuchRoom) << guess;
    }
    // The real room code is refused too, so the refusal comes before the code is looked up.
    for (const std::string& path : {std::string("/ZZZZZZZZZZ"), "/" + room}) {
        RawWebSocket guesser;
        ASSERT_TRUE(openRawWebSocket(guesser, port, path, forwardedFor("10.0.0.1")));
        EXPECT_EQ(joinedRoom(guesser, code, reason), "") << path;
        EXPECT_EQ(code, CloseTooManyGuesses) << path;
        EXPECT_EQ(reason, "too many wrong room codes: wait a minute");
    }
    // Another address, and new rooms from the guesser's, are not held up.
    RawWebSocket player, fresh;
    ASSERT_TRUE(openRawWebSocket(player, port, "/" + room, forwardedFor("10.0.0.2")));
    EXPECT_EQ(joinedRoom(player, code, reason), room);
    // The path / asks for a new room rather than naming a code, so the guessing address still gets
    // one.
    ASSERT_TRUE(openRawWebSocket(fresh, port, "/", forwardedFor("10.0.0.1")));
    EXPECT_NE(joinedRoom(fresh, code, reason), "");
}

TEST(RelayGuard, AMessageLeftUnfinishedIsClosedButAQuietSiteIsNot)
{
    Started started({});
    int port = started.relay.port;
    uint16_t code = 0;
    std::string reason;
    RawWebSocket quiet, talker, trickler, silent;
    ASSERT_TRUE(openRawWebSocket(quiet, port, "/"));
    std::string room = joinedRoom(quiet, code, reason);
    ASSERT_TRUE(openRawWebSocket(talker, port, "/" + room));
    ASSERT_EQ(joinedRoom(talker, code, reason), room);
    // A TCP connection with no upgrade request.
    ASSERT_TRUE(openRawSocket(silent, port)); // never asks for anything

    // A message of 100 bytes of which only the frame's head and 10 bytes come.
    ASSERT_TRUE(openRawWebSocket(trickler, port, "/" + room));
    ASSERT_EQ(joinedRoom(trickler, code, reason), room);
    // A binary frame with a 100-byte payload; its first 16 bytes are the six-byte head (two bytes
    // plus four mask bytes) and 10 payload bytes.
    std::vector<uint8_t> whole = webSocketFrame(2, std::vector<uint8_t>(100, EnvelopeSend));
    ASSERT_TRUE(sendRaw(trickler, {whole.begin(), whole.begin() + 16}));
    // The rest never comes, and the relay closes with CloseBadMessage.
    ASSERT_TRUE(awaitRawClose(trickler, limitMs, code, reason));
    EXPECT_EQ(code, CloseBadMessage);
    EXPECT_EQ(reason, "message unfinished");
    // True means the relay ended the socket that never upgraded within the limit; the text is
    // shown only when it did not.
    EXPECT_TRUE(awaitRawClose(silent, limitMs, code, reason)) << "a socket that joins nothing stays open";

    // The site that waited as long without a word is still in its room.
    ASSERT_TRUE(sendRaw(talker, sendFrame({42})));
    std::vector<uint8_t> heard;
    FromMessage from;
    // Binary messages that are not a From are skipped until a From arrives or a wait brings
    // nothing.
    while (!(heard = awaitRawMessage(quiet, limitMs)).empty())
        if (decodeFrom(heard.data(), heard.size(), from))
            break;
    ASSERT_FALSE(heard.empty()) << "the quiet site was closed";
    EXPECT_EQ(std::vector<uint8_t>(from.payload, from.payload + from.payloadSize), std::vector<uint8_t>{42});
}

TEST(RelayGuard, TextThatIsNotUtf8ClosesTheConnection)
{
    Started started({});
    RawWebSocket site;
    uint16_t code = 0;
    std::string reason;
    ASSERT_TRUE(openRawWebSocket(site, started.relay.port, "/"));
    ASSERT_NE(joinedRoom(site, code, reason), "");
    // A text frame holding 0xff and 0xfe, which never occur in UTF-8; 1007 is the WebSocket close
    // code for payload data that does not fit its frame type.
    ASSERT_TRUE(sendRaw(site, webSocketFrame(1, {EnvelopeSend, 0, 0, 0xff, 0xfe})));
    ASSERT_TRUE(awaitRawClose(site, limitMs, code, reason));
    EXPECT_EQ(code, 1007);
}

TEST(RelayGuard, TheBurstHoldsForTheLargestMessages)
{
    Started started({});
    int port = started.relay.port;
    uint16_t code = 0;
    std::string reason;
    RawWebSocket sender, receiver;
    ASSERT_TRUE(openRawWebSocket(receiver, port, "/"));
    std::string room = joinedRoom(receiver, code, reason);
    ASSERT_TRUE(openRawWebSocket(sender, port, "/" + room));
    ASSERT_EQ(joinedRoom(sender, code, reason), room);

    // 480 messages of the largest payload go out in a single write; each payload is filled with
    // its index cast to a byte, so order can be checked.
    constexpr int burst = 480;
    std::vector<uint8_t> all;
    for (int i = 0; i < burst; ++i) {
        std::vector<uint8_t> payload(maxPayloadBytes, static_cast<uint8_t>(i));
        std::vector<uint8_t> frame = sendFrame(payload);
        all.insert(all.end(), frame.begin(), frame.end());
    }
    ASSERT_TRUE(sendRaw(sender, all));
    int heard = 0;
    std::vector<uint8_t> message;
    FromMessage from;
    // A message counts only if its first byte matches the next expected index, so a lost or
    // reordered one leaves heard short; the loop ends at 480 or when a wait brings nothing.
    while (heard < burst && !(message = awaitRawMessage(receiver, limitMs)).empty())
        if (decodeFrom(message.data(), message.size(), from) && from.payloadSize == maxPayloadBytes &&
            from.payload[0] == static_cast<uint8_t>(heard))
            ++heard;
    EXPECT_EQ(heard, burst);
}

} // namespace
