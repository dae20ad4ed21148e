#include "netplay/room.h"

#include <variant>

namespace {

void post(RoomSite& room, std::vector<uint8_t>&& bytes, uint16_t target = everySite)
{
    if (!bytes.empty())
        room.outbox.push_back({target, std::move(bytes)});
}

void end(RoomSite& room, const std::string& why)
{
    if (room.phase != RoomEnded) {
        room.phase = RoomEnded;
        room.endReason = why;
    }
}

bool admitted(const RoomSite& room, uint16_t site)
{
    for (int i = 0; i < room.welcome.siteCount; ++i)
        if (room.welcome.sites[i].relayId == site)
            return true;
    return false;
}

void answerHello(RoomSite& room, uint16_t from, const HelloMessage& hello)
{
    std::vector<uint8_t> bytes;
    WelcomeMessage& w = room.welcome;
    if (hello.rulesBuildId != rulesBuildId() || hello.version != netplayProtocolVersion) {
        encodeRefuse({from, "ANOTHER BUILD OF THE RULES"}, bytes);
    } else if (room.phase != RoomWaiting) {
        encodeRefuse({from, "THE GAME HAS BEGUN"}, bytes);
    } else if (w.siteCount >= maxNetSites) {
        encodeRefuse({from, "THE ROOM IS FULL"}, bytes);
    } else if (!admitted(room, from)) {
        w.sites[w.siteCount] = {from, uint8_t(w.siteCount), 1};
        ++w.siteCount;
        if (room.wantedSites > 0 && w.siteCount >= room.wantedSites)
            beginRoomGame(room);
        return;
    }
    post(room, std::move(bytes), from);
}

void joined(RoomSite& room, const JoinedMessage& joined)
{
    room.code = joined.room;
    room.me = joined.you;
    room.present = joined.present;
    room.phase = RoomWaiting;
    room.isHost = joined.present.size() == 1;
    if (room.isHost) {
        room.welcome = {};
        room.welcome.inputDelay = room.inputDelay;
        room.welcome.siteCount = 1;
        room.welcome.sites[0] = {room.me, 0, 1};
        if (room.wantedSites == 1)
            beginRoomGame(room);
        return;
    }
    std::vector<uint8_t> bytes;
    encodeHello({netplayProtocolVersion, rulesBuildId(), 1}, bytes);
    post(room, std::move(bytes));
}

void peerLeft(RoomSite& room, uint16_t site)
{
    const bool hostLeft = !room.present.empty() && room.present.front() == site;
    std::erase(room.present, site);
    if (room.phase == RoomPlaying) {
        siteLeft(room.session, site);
    } else if (room.phase == RoomWaiting && room.isHost) {
        // Forget one admitted but not yet welcomed: the rest keep their order.
        WelcomeMessage& w = room.welcome;
        int kept = 0;
        for (int i = 0; i < w.siteCount; ++i)
            if (w.sites[i].relayId != site) {
                w.sites[kept] = {w.sites[i].relayId, uint8_t(kept), 1};
                ++kept;
            }
        w.siteCount = uint8_t(kept);
    } else if (room.phase == RoomWaiting && hostLeft) {
        end(room, "THE HOST LEFT");
    }
}

void startPlaying(RoomSite& room, const WelcomeMessage& welcome)
{
    room.welcome = welcome;
    room.welcome.toSite = room.me;
    room.phase = RoomPlaying;
    startSession(room.session, room.welcome, room.me, room.waitForAll);
    startRoomLog(room.log, room.welcome);
}

void received(RoomSite& room, uint16_t from, const std::vector<uint8_t>& payload)
{
    const NetMessage message = decodeNetMessage(payload.data(), payload.size());
    // Only the host welcomes and refuses, and only the game's sites are heard
    // in it: anyone else in the room (the relay admits any third connection)
    // could otherwise end the game with a Hash or an OutOfSync of its own.
    const bool fromHost = !room.present.empty() && from == room.present.front();
    const bool playing = room.phase == RoomPlaying && admitted(room, from);
    if (const auto* error = std::get_if<NetError>(&message)) {
        // Only the relay could have let it through; nothing of it is believed.
        (void)error;
    } else if (const auto* hello = std::get_if<HelloMessage>(&message)) {
        if (room.isHost)
            answerHello(room, from, *hello);
    } else if (const auto* welcome = std::get_if<WelcomeMessage>(&message)) {
        if (!room.isHost && fromHost && room.phase == RoomWaiting && welcome->toSite == room.me)
            startPlaying(room, *welcome);
    } else if (const auto* refuse = std::get_if<RefuseMessage>(&message)) {
        if (!room.isHost && fromHost && refuse->toSite == room.me)
            end(room, "REFUSED: " + refuse->reason);
    } else if (const auto* input = std::get_if<InputMessage>(&message)) {
        if (playing && !receiveInput(room.session, from, *input))
            siteLeft(room.session, from); // inputs that break the rules: its players go to the computer
    } else if (const auto* hash = std::get_if<HashMessage>(&message)) {
        if (playing)
            receiveHash(room.session, *hash);
    } else if (const auto* ping = std::get_if<PingMessage>(&message)) {
        std::vector<uint8_t> bytes;
        encodePong({ping->sequence}, bytes);
        post(room, std::move(bytes), from);
    } else if (const auto* pong = std::get_if<PongMessage>(&message)) {
        if (room.pingOut && pong->sequence == room.pingSequence)
            room.pongIn = true; // timed at the next frame's clock
    } else if (const auto* outOfSync = std::get_if<OutOfSyncMessage>(&message)) {
        if (playing && (room.session.outOfSyncAt < 0 || long(outOfSync->frame) < room.session.outOfSyncAt))
            room.session.outOfSyncAt = long(outOfSync->frame);
    }
}

// The shared menu's keys: Enter, Escape and the cursor's, a pad's buttons
// standing for them (the shared game itself sees no pads).
uint8_t menuKeyOf(uint8_t key)
{
    switch (key) {
    case KeyReturn:
    case KeyPadAccept:
        return KeyReturn;
    case KeyEscape:
    case KeyPadCancel:
        return KeyEscape;
    case KeyUp:
    case KeyPadUp:
        return KeyUp;
    case KeyDown:
    case KeyPadDown:
        return KeyDown;
    default:
        return KeyNone;
    }
}

// A Ping about every second; the first Pong back times the round trip (to
// within a frame, as the clock is read once a frame).
void measureRoundTrip(RoomSite& room, uint32_t now)
{
    constexpr uint32_t pingEveryFrames = 60;
    if (room.pongIn) {
        room.roundTripMs = int32_t(now - room.pingSentAt);
        room.pingOut = room.pongIn = false;
    }
    if (!room.pingOut && room.session.shown % pingEveryFrames == 0 && room.session.siteCount > 1) {
        std::vector<uint8_t> bytes;
        encodePing({++room.pingSequence}, bytes);
        post(room, std::move(bytes));
        room.pingSentAt = now;
        room.pingOut = true;
    }
}

} // namespace

void noteRelayEvent(RoomSite& room, const RelayEvent& event)
{
    switch (event.kind) {
    case RelayJoined:
        joined(room, event.joined);
        break;
    case RelayPeerJoined:
        room.present.push_back(event.site);
        break;
    case RelayPeerLeft:
        peerLeft(room, event.site);
        break;
    case RelayFrom:
        received(room, event.site, event.payload);
        break;
    case RelayClosed:
        end(room, event.closeReason.empty() ? "THE RELAY CLOSED THE CONNECTION"
                                            : "THE RELAY CLOSED THE CONNECTION: " + event.closeReason);
        break;
    }
}

void beginRoomGame(RoomSite& room)
{
    if (!room.isHost || room.phase != RoomWaiting)
        return;
    WelcomeMessage w = room.welcome;
    for (int i = 1; i < w.siteCount; ++i) {
        std::vector<uint8_t> bytes;
        w.toSite = w.sites[i].relayId;
        encodeWelcome(w, bytes);
        post(room, std::move(bytes), w.toSite);
    }
    startPlaying(room, room.welcome);
}

void addRoomInput(RoomSite& room, const FrameInput& frame, bool active)
{
    if (room.phase != RoomPlaying)
        return;
    NetSession& s = room.session;
    // Keys that come while the session takes no input (it waits for the
    // others) wait for the next frame it takes.
    for (int i = 0; i < frame.keyCount; ++i)
        room.waitingKeys.push_back(frame.keys[i]);
    if (s.sites[s.localSite].received > s.shown + s.inputDelay)
        return;
    NetFrameInput in{};
    in.flags = active ? 0 : NetFlagPaused;
    for (const KeyEvent key : room.waitingKeys) {
        trackKeyLevel(room.keys, key);
        if (key.down != 0 && key.key >= Key1 && key.key <= Key4)
            setViewMode(int(key.key - Key1)); // the view is each site's own
        const KeyEvent menu = {key.down, menuKeyOf(key.key)};
        if (room.isHost && menu.key != KeyNone && in.keyCount < maxNetKeysPerFrame)
            in.keys[in.keyCount++] = menu;
    }
    const int32_t ms = int32_t(fixedStepTime(uint64_t(s.steps) + 1) - fixedStepTime(s.steps));
    ControlInput requests[3];
    movementRequests(room.keys, frame.cursor, ms, requests);
    // The site's pads steer its players too, as its keys and mouse do.
    const ControlInput pads = padsRequest(frame.pads, ms);
    const NetSite& me = s.sites[s.localSite];
    in.playerCount = me.playerCount;
    for (int k = 0; k < me.playerCount; ++k) {
        const uint8_t controller = gameState.playerControl[me.firstPlayer + k];
        if (controller < ControllerComputer) {
            const ControlInput request = {requests[controller].vertical + pads.vertical,
                                          requests[controller].horizontal + pads.horizontal};
            steerPaddle(room.steering[controller], request, gameState.cameraOffset);
        }
        in.players[k] = room.steering[controller < ControllerComputer ? controller : 0];
    }
    room.waitingKeys.clear();
    addLocalInput(s, in);
    measureRoundTrip(room, frame.now);

    std::vector<uint8_t> bytes;
    encodeInput(localInputMessage(s), bytes);
    post(room, std::move(bytes));
    for (const HashMessage& hash : takeNewHashes(s)) {
        logHash(room.log, hash);
        encodeHash(hash, bytes);
        post(room, std::move(bytes));
        bytes.clear();
    }
}

bool advanceRoom(RoomSite& room, FrameDrawing& drawing)
{
    if (room.phase != RoomPlaying)
        return false;
    NetSession& s = room.session;
    const bool stepped = advanceSession(s, drawing);
    logConfirmedFrames(room.log, s);
    if (s.outOfSyncAt >= 0) {
        std::vector<uint8_t> bytes;
        encodeOutOfSync({uint32_t(s.outOfSyncAt)}, bytes);
        post(room, std::move(bytes));
        end(room, "OUT OF SYNC AT FRAME " + std::to_string(s.outOfSyncAt));
    }
    return stepped;
}

bool roomRunsAhead(const RoomSite& room)
{
    if (room.phase != RoomPlaying || room.roundTripMs < 0)
        return false;
    constexpr int32_t msPerFrame = 17; // the fixed step's, rounded up
    return runsAhead(room.session, uint32_t((room.roundTripMs + msPerFrame - 1) / msPerFrame));
}

std::vector<std::string> roomNotice(const RoomSite& room)
{
    switch (room.phase) {
    case RoomConnecting:
        return {"JOINING THE ROOM"};
    case RoomEnded:
        return {room.endReason};
    case RoomPlaying:
        if (room.session.heldBy >= 0)
            return {"PAUSED", "SITE " + std::to_string(room.session.heldBy + 1) + " IS AWAY"};
        return {};
    case RoomWaiting:
        break;
    }
    std::vector<std::string> lines{"ROOM " + room.code};
    if (room.isHost) {
        lines.push_back(std::to_string(room.welcome.siteCount) + " OF 3 PLAYERS HERE");
        lines.push_back(room.welcome.siteCount < maxNetSites ? "PASS THE CODE ON" : "THE ROOM IS FULL");
        lines.push_back("ENTER BEGINS");
    } else {
        lines.push_back(std::to_string(room.present.size()) + " IN THE ROOM");
        lines.push_back("WAITING FOR THE HOST");
    }
    return lines;
}
