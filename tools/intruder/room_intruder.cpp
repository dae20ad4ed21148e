// bounzer-room-intruder URL: a test aid, a stranger in a room of bounzer-relay
// while its sites play. It says everything a site must not believe from it:
// bytes that are no message, each message cut short or with a byte too many,
// and well-formed Inputs, Hashes, OutOfSyncs, Welcomes and Refuses from a site
// that is not in the game. Then it breaks the relay's rules twice, each on a
// connection of its own: a message over the size limit, and an envelope that
// is not a Send. Each must close only its own connection.
//
// Prints how each connection was closed; exits 0 when both were closed for
// the rule they broke, 1 when not, 2 when it could not get in.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "game/rules_id.h"
#include "net/relay_client.h"
#include "netplay/netplay.h"

namespace {

constexpr auto limit = std::chrono::seconds(20);

struct Stranger {
    RelayConnection* connection = nullptr;
    JoinedMessage joined;
    bool inRoom = false;
    bool closed = false;
    uint16_t closeCode = 0;
    std::string closeReason;
};

void service(Stranger& s, int timeoutMs)
{
    pollRelay(s.connection, timeoutMs, [&s](const RelayEvent& event) {
        if (event.kind == RelayJoined) {
            s.joined = event.joined;
            s.inRoom = true;
        } else if (event.kind == RelayClosed) {
            s.closed = true;
            s.closeCode = event.closeCode;
            s.closeReason = event.closeReason;
        }
    });
}

template <class Done> bool serviceUntil(Stranger& s, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && !s.closed && std::chrono::steady_clock::now() < deadline)
        service(s, 20);
    return done();
}

bool enter(Stranger& s, const std::string& url)
{
    s.connection = openRelayConnection(url);
    return s.connection && serviceUntil(s, [&s] { return s.inRoom; });
}

// Payloads the sites must drop: none decodes, or it comes from a stranger.
std::vector<std::vector<uint8_t>> lies(const JoinedMessage& room)
{
    std::vector<std::vector<uint8_t>> out;
    uint32_t seed = 12345;
    for (size_t size : {size_t(1), size_t(5), size_t(13), size_t(80), maxPayloadBytes}) {
        std::vector<uint8_t> noise(size);
        for (uint8_t& b : noise)
            b = uint8_t((seed = seed * 1103515245u + 12345u) >> 24);
        out.push_back(noise);
    }
    InputMessage input;
    input.firstFrame = 0;
    input.frameCount = maxInputFrames;
    for (NetFrameInput& frame : input.frames)
        frame.playerCount = 1;
    std::vector<uint8_t> bytes;
    encodeInput(input, bytes);
    out.push_back(bytes);
    for (size_t cut = 1; cut < bytes.size(); cut += 7)
        out.emplace_back(bytes.begin(), bytes.begin() + long(cut));
    bytes.push_back(0);
    out.push_back(bytes);
    for (uint32_t frame = hashIntervalFrames; frame <= 40 * hashIntervalFrames; frame += hashIntervalFrames) {
        bytes.clear();
        encodeHash({frame, 0x0123456789abcdefu}, bytes);
        out.push_back(bytes);
    }
    bytes.clear();
    encodeOutOfSync({hashIntervalFrames}, bytes);
    out.push_back(bytes);
    bytes.clear();
    encodeHello({netplayProtocolVersion, rulesBuildId(), 1}, bytes);
    out.push_back(bytes);
    for (uint16_t site : room.present) {
        if (site == room.you)
            continue;
        bytes.clear();
        encodeRefuse({site, "A STRANGER SAYS GO"}, bytes);
        out.push_back(bytes);
        WelcomeMessage welcome;
        welcome.toSite = site;
        welcome.inputDelay = 1;
        welcome.siteCount = 1;
        welcome.sites[0] = {room.you, 0, 1};
        bytes.clear();
        encodeWelcome(welcome, bytes);
        out.push_back(bytes);
    }
    return out;
}

int report(const char* what, const Stranger& s, uint16_t expected)
{
    std::printf("%s: closed %u %s\n", what, unsigned(s.closeCode), s.closeReason.c_str());
    return s.closed && s.closeCode == expected ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: bounzer-room-intruder ws://HOST:PORT/CODE\n");
        return 2;
    }
    const std::string url = argv[1];
    Stranger liar;
    if (!enter(liar, url)) {
        std::fprintf(stderr, "bounzer-room-intruder: cannot get into %s\n", url.c_str());
        return 2;
    }
    // Well under the relay's rate, so that only the lies are on trial.
    const auto payloads = lies(liar.joined);
    for (const std::vector<uint8_t>& payload : payloads) {
        sendToRoom(liar.connection, payload.data(), payload.size());
        service(liar, 10);
    }
    std::printf("sent %zu payloads the sites must not believe\n", payloads.size());
    std::fflush(stdout);
    std::vector<uint8_t> oversized(maxSendBytes + 1, 0);
    oversized[0] = EnvelopeSend;
    sendRawToRelay(liar.connection, oversized);
    serviceUntil(liar, [&liar] { return liar.closed; });
    int status = report("oversized", liar, CloseTooBig);
    closeRelay(liar.connection);

    Stranger odd;
    if (!enter(odd, url)) {
        std::fprintf(stderr, "bounzer-room-intruder: cannot get into %s again\n", url.c_str());
        return 2;
    }
    sendRawToRelay(odd.connection, {EnvelopeFrom, 1, 0, 5, 0, 0, 0, 0});
    serviceUntil(odd, [&odd] { return odd.closed; });
    status |= report("not a send", odd, CloseBadMessage);
    closeRelay(odd.connection);
    return status;
}
