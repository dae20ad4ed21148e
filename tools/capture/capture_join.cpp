#include "capture_join.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "net/relay_client.h"
#include "netplay/session.h"
#include "render/graphics_device.h"
#include "shell/shell.h"

namespace {

// Nothing on loopback takes this long; a site that never answers does.
constexpr auto patience = std::chrono::seconds(60);

struct Site {
    RelayConnection* relay = nullptr;
    uint16_t me = 0;
    NetSession session;
    KeyLevels keys{};               // this site's own steering keys
    PaddleControl steering[4]{};    // where this site's players' paddles go, by controller
    std::vector<HelloMessage> hellos;
    std::vector<uint16_t> helloFrom;
    WelcomeMessage welcome;
    bool welcomed = false;
    std::string refused;
    std::string failed;
    JoinedMessage joined;
    bool isJoined = false;
};

void say(const std::string& what)
{
    std::fprintf(stderr, "bounzer-capture: %s\n", what.c_str());
}

void send(Site& site, const std::vector<uint8_t>& bytes, uint16_t target = everySite)
{
    if (!bytes.empty())
        sendToRoom(site.relay, bytes.data(), bytes.size(), target);
}

void handle(Site& site, const RelayEvent& event, bool started)
{
    if (event.kind == RelayJoined) {
        site.joined = event.joined;
        site.isJoined = true;
        return;
    }
    if (event.kind == RelayClosed) {
        site.failed = "the relay closed the connection: " + event.closeReason;
        return;
    }
    if (event.kind == RelayPeerLeft) {
        if (started)
            siteLeft(site.session, event.site);
        return;
    }
    if (event.kind != RelayFrom)
        return;
    const NetMessage message = decodeNetMessage(event.payload.data(), event.payload.size());
    if (const auto* error = std::get_if<NetError>(&message)) {
        site.failed = std::string("a site sent a bad message: ") + error->reason;
    } else if (const auto* hello = std::get_if<HelloMessage>(&message)) {
        site.hellos.push_back(*hello);
        site.helloFrom.push_back(event.site);
    } else if (const auto* welcome = std::get_if<WelcomeMessage>(&message)) {
        if (welcome->toSite == site.me) {
            site.welcome = *welcome;
            site.welcomed = true;
        }
    } else if (const auto* refuse = std::get_if<RefuseMessage>(&message)) {
        if (refuse->toSite == site.me)
            site.refused = refuse->reason;
    } else if (const auto* input = std::get_if<InputMessage>(&message)) {
        if (started && !receiveInput(site.session, event.site, *input))
            site.failed = "a site sent inputs out of order";
    } else if (const auto* hash = std::get_if<HashMessage>(&message)) {
        if (started)
            receiveHash(site.session, *hash);
    } else if (const auto* outOfSync = std::get_if<OutOfSyncMessage>(&message)) {
        if (started && site.session.outOfSyncAt < 0)
            site.session.outOfSyncAt = long(outOfSync->frame);
    }
}

// Services the room until done() or the patience runs out.
template <class Done> bool serviceUntil(Site& site, bool started, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (!site.failed.empty() || !site.refused.empty() || std::chrono::steady_clock::now() > deadline)
            return false;
        pollRelay(site.relay, 2, [&](const RelayEvent& e) { handle(site, e, started); });
    }
    return true;
}

// The host admits the others as their hellos come, in the order they joined,
// and starts once the room holds `sites` sites.
bool host(Site& site, int sites)
{
    WelcomeMessage& w = site.welcome;
    w.inputDelay = 2;
    w.siteCount = 1;
    w.sites[0] = {site.me, 0, 1};
    auto admitted = [&] {
        while (!site.hellos.empty()) {
            const HelloMessage hello = site.hellos.front();
            const uint16_t from = site.helloFrom.front();
            site.hellos.erase(site.hellos.begin());
            site.helloFrom.erase(site.helloFrom.begin());
            std::vector<uint8_t> bytes;
            if (hello.rulesBuildId != rulesBuildId() || hello.version != netplayProtocolVersion) {
                encodeRefuse({from, "another build of the rules"}, bytes);
                send(site, bytes, from);
            } else if (w.siteCount < sites) {
                w.sites[w.siteCount] = {from, uint8_t(w.siteCount), 1};
                ++w.siteCount;
            } else {
                encodeRefuse({from, "the game has begun"}, bytes);
                send(site, bytes, from);
            }
        }
        return w.siteCount == sites;
    };
    if (!serviceUntil(site, false, admitted))
        return false;
    for (int i = 1; i < w.siteCount; ++i) {
        std::vector<uint8_t> bytes;
        w.toSite = w.sites[i].relayId;
        encodeWelcome(w, bytes);
        send(site, bytes, w.toSite);
    }
    w.toSite = site.me;
    return true;
}

// This site's input for the frame it may send next: its players' paddles
// steered by its own keys and mouse, with its own camera; the host's menu keys.
NetFrameInput localInput(Site& site, const FrameInput& frame, bool isHost, uint32_t shown)
{
    NetFrameInput in{};
    for (int i = 0; i < frame.keyCount; ++i) {
        const KeyEvent key = frame.keys[i];
        trackKeyLevel(site.keys, key);
        const bool menuKey = key.key == KeyReturn || key.key == KeyEscape || key.key == KeyUp || key.key == KeyDown;
        if (isHost && menuKey && in.keyCount < maxNetKeysPerFrame)
            in.keys[in.keyCount++] = key;
    }
    const int32_t ms = int32_t(fixedStepTime(uint64_t(shown) + 1) - fixedStepTime(shown));
    ControlInput requests[3];
    movementRequests(site.keys, frame.cursor, ms, requests);
    const NetSite& me = site.session.sites[site.session.localSite];
    in.playerCount = me.playerCount;
    for (int k = 0; k < me.playerCount; ++k) {
        const uint8_t controller = gameState.playerControl[me.firstPlayer + k];
        if (controller < ControllerComputer)
            steerPaddle(site.steering[controller], requests[controller], gameState.cameraOffset);
        in.players[k] = site.steering[controller < ControllerComputer ? controller : 0];
    }
    return in;
}

void sendInputsAndHashes(Site& site)
{
    std::vector<uint8_t> bytes;
    encodeInput(localInputMessage(site.session), bytes);
    send(site, bytes);
    for (const HashMessage& hash : takeNewHashes(site.session)) {
        bytes.clear();
        encodeHash(hash, bytes);
        send(site, bytes);
    }
}

void showFrame(const FrameDrawing& drawing)
{
    GraphicsDevice& device = *graphicsDevice;
    clearFrame();
    playFrameSounds();
    if (!device.beginScene())
        return;
    drawFrame(drawing);
    device.endScene();
    device.present();
}

int play(Site& site, const JoinOptions& options, const std::function<void(long)>& beforeFrame,
         const std::function<void(long)>& afterFrame)
{
    const bool isHost = site.welcome.sites[0].relayId == site.me;
    startSession(site.session, site.welcome, site.me, true);
    for (long frame = 0; frame < options.frames; ++frame) {
        beforeFrame(frame);
        const FrameInput input = readFrameInput();
        for (int i = 0; i < input.keyCount; ++i) // the view is each site's own
            if (input.keys[i].down != 0 && input.keys[i].key >= Key1 && input.keys[i].key <= Key4)
                setViewMode(int(input.keys[i].key - Key1));
        addLocalInput(site.session, localInput(site, input, isHost, site.session.shown));
        sendInputsAndHashes(site);
        FrameDrawing drawing;
        if (!serviceUntil(site, true, [&] { return advanceSession(site.session, drawing); })) {
            say(site.failed.empty() ? "no input from the room at frame " + std::to_string(frame) : site.failed);
            return 1;
        }
        showFrame(drawing);
        afterFrame(frame);
        if (site.session.outOfSyncAt >= 0) {
            std::vector<uint8_t> bytes;
            encodeOutOfSync({uint32_t(site.session.outOfSyncAt)}, bytes);
            send(site, bytes);
            say("out of sync at frame " + std::to_string(site.session.outOfSyncAt));
            return 1;
        }
        if (runControl.quitFlags.load() != 0)
            break;
    }
    sendInputsAndHashes(site);
    pollRelay(site.relay, 50, [&](const RelayEvent& e) { handle(site, e, true); });
    return 0;
}

} // namespace

int runJoinedCapture(const JoinOptions& options, const std::function<void(long)>& beforeFrame,
                     const std::function<void(long)>& afterFrame)
{
    Site site;
    site.relay = openRelayConnection(options.url);
    if (!site.relay) {
        say("not a room address: " + options.url);
        return 2;
    }
    const bool ok = serviceUntil(site, false, [&] { return site.isJoined; });
    const JoinedMessage& joined = site.joined;
    if (!ok) {
        say("cannot join " + options.url + (site.failed.empty() ? "" : ": " + site.failed));
        closeRelay(site.relay);
        return 2;
    }
    site.me = joined.you;
    std::printf("room %s site %u\n", joined.room.c_str(), unsigned(site.me));
    std::fflush(stdout);

    int status = 0;
    if (joined.present.size() == 1) {
        if (!host(site, options.sites)) {
            say("the room did not fill: " + site.failed);
            status = 2;
        }
    } else {
        std::vector<uint8_t> bytes;
        encodeHello({netplayProtocolVersion, rulesBuildId(), 1}, bytes);
        send(site, bytes);
        if (!serviceUntil(site, false, [&] { return site.welcomed; })) {
            say(site.refused.empty() ? "no welcome from the room's host" : "refused: " + site.refused);
            status = 2;
        }
    }
    if (status == 0)
        status = play(site, options, beforeFrame, afterFrame);
    closeRelay(site.relay);
    return status;
}
