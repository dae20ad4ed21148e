#include "netplay/room.h"

#include <algorithm>
#include <variant>

namespace {

void post(RoomSite& room, std::vector<uint8_t>&& bytes, uint16_t target = everySite)
{
    if (!bytes.empty())
        room.outbox.push_back({target, std::move(bytes)});
}

void end(RoomSite& room, const std::string& why, RoomEnd how)
{
    if (room.phase != RoomEnded) {
        room.phase = RoomEnded;
        room.endReason = why;
        room.ended = how;
    }
}

bool listed(const std::vector<uint16_t>& sites, uint16_t site)
{
    return std::find(sites.begin(), sites.end(), site) != sites.end();
}

// A site that waits this long for another's input says so.
constexpr uint32_t quietNoticeMs = 500;
// A site that left is said for this long.
constexpr uint32_t leftNoticeMs = 4000;

// The players' colours as the game paints them (playerColour: green, red,
// red and green), by player.
constexpr const char* playerColourNames[maxPlayers] = {"GREEN", "RED", "YELLOW"};

// A site's players as the players know them: "PLAYER 2 - RED".
std::string playersOf(const NetSession& s, int site)
{
    std::string words;
    const NetSite& one = s.sites[site];
    for (int k = 0; k < one.playerCount; ++k) {
        const int player = one.firstPlayer + k;
        words += (k > 0 ? " AND " : "") + std::string("PLAYER ") + std::to_string(player + 1) + " - " +
                 (player < maxPlayers ? playerColourNames[player] : "");
    }
    return words;
}

int sessionIndexOf(const NetSession& s, uint16_t relayId)
{
    for (int i = 0; i < s.siteCount; ++i)
        if (s.sites[i].relayId == relayId)
            return i;
    return -1;
}

// A site of the game is gone: its players go to the computer, and the screen
// says so for a while.
void dropSite(RoomSite& room, uint16_t site)
{
    const int index = sessionIndexOf(room.session, site);
    if (index < 0 || room.session.sites[index].gone)
        return;
    siteLeft(room.session, site);
    room.departures.push_back({index, room.clockMs});
}

// What the relay's closing means to the player; the relay is named only
// where it said why.
std::string closedWords(const RelayEvent& event, RoomPhase phase)
{
    switch (event.closeCode) {
    case 0:
        // What the client found of a relay's certificate says more than that it could not connect.
        if (event.closeReason.rfind(relayNotTrusted, 0) == 0 || event.closeReason.rfind(relayPerhapsNotTrusted, 0) == 0)
            return event.closeReason;
        return phase == RoomConnecting ? "CANNOT REACH THE ROOM" : "LOST THE CONNECTION TO THE ROOM";
    case CloseNoSuchRoom:
        return "THERE IS NO ROOM WITH THAT CODE";
    case CloseBadRoomCode:
        return "THAT IS NOT A ROOM CODE";
    case CloseRoomFull:
        return "THE ROOM IS FULL";
    case CloseRoomExhausted:
        return "THE ROOM IS USED UP: MAKE A NEW ONE";
    case CloseRelayFull:
        return "THE RELAY IS FULL: TRY AGAIN LATER";
    case CloseGoingAway:
        return "THE RELAY IS SHUTTING DOWN";
    default:
        return event.closeReason.empty() ? "THE RELAY CLOSED THE CONNECTION"
                                         : "THE RELAY CLOSED THE CONNECTION: " + event.closeReason;
    }
}

bool admitted(const RoomSite& room, uint16_t site)
{
    for (int i = 0; i < room.welcome.siteCount; ++i)
        if (room.welcome.sites[i].relayId == site)
            return true;
    return false;
}

void refuse(RoomSite& room, uint16_t site, const char* why)
{
    std::vector<uint8_t> bytes;
    encodeRefuse({site, why}, bytes);
    post(room, std::move(bytes), site);
    if (!listed(room.refused, site))
        room.refused.push_back(site);
}

void admit(RoomSite& room, uint16_t site)
{
    WelcomeMessage& w = room.welcome;
    if (admitted(room, site))
        return;
    if (w.siteCount >= maxNetSites) {
        refuse(room, site, "THE ROOM IS FULL");
        return;
    }
    w.sites[w.siteCount] = {site, uint8_t(w.siteCount), 1};
    ++w.siteCount;
}

bool everyPresentAnswered(const RoomSite& room)
{
    for (uint16_t site : room.present)
        if (site != room.me && !admitted(room, site) && !listed(room.refused, site))
            return false;
    return true;
}

void startPlaying(RoomSite& room, const WelcomeMessage& welcome);

// The host's begin, once every site the room shows has answered, or the wait
// is over: a site still silent then is told at once that it is not in.
void beginWhenReady(RoomSite& room)
{
    if (!room.beginAsked || !room.isHost || room.phase != RoomWaiting)
        return;
    if (!everyPresentAnswered(room)) {
        if (room.clockMs - room.beginAskedAt < beginWaitMs)
            return;
        for (uint16_t site : room.present)
            if (site != room.me && !admitted(room, site) && !listed(room.refused, site))
                refuse(room, site, "NO ANSWER IN TIME: THE GAME HAS BEGUN");
    }
    WelcomeMessage w = room.welcome;
    for (int i = 1; i < w.siteCount; ++i) {
        std::vector<uint8_t> bytes;
        w.toSite = w.sites[i].relayId;
        encodeWelcome(w, bytes);
        post(room, std::move(bytes), w.toSite);
    }
    startPlaying(room, room.welcome);
}

void answerHello(RoomSite& room, uint16_t from, const HelloMessage& hello)
{
    if (hello.rulesBuildId != rulesBuildId() || hello.version != netplayProtocolVersion) {
        if (room.isHost)
            refuse(room, from, "ANOTHER BUILD OF THE RULES");
        return;
    }
    // Every site keeps who said Hello: whoever comes to host takes them in.
    if (!listed(room.hellos, from))
        room.hellos.push_back(from);
    if (!room.isHost)
        return;
    if (room.phase == RoomPlaying) {
        admitLateSite(room, from);
        return;
    }
    if (room.phase != RoomWaiting) {
        refuse(room, from, "THE GAME HAS BEGUN");
        return;
    }
    admit(room, from);
    beginWhenReady(room);
}

// The host is gone before the game began: the next site in join order hosts,
// taking in every site present that said Hello, in join order.
void takeOverHosting(RoomSite& room)
{
    room.isHost = true;
    room.welcome = {};
    room.welcome.inputDelay = room.inputDelay;
    room.welcome.siteCount = 1;
    room.welcome.sites[0] = {room.me, 0, 1};
    for (uint16_t site : room.present)
        if (site != room.me && listed(room.hellos, site))
            admit(room, site);
}

void wantedSitesIn(RoomSite& room)
{
    if (room.isHost && room.wantedSites > 0 && int(room.present.size()) >= room.wantedSites)
        beginRoomGame(room);
}

void joined(RoomSite& room, const JoinedMessage& joined)
{
    room.code = joined.room;
    room.me = joined.you;
    room.present = joined.present;
    room.phase = RoomWaiting;
    room.isHost = joined.present.size() == 1;
    if (room.isHost) {
        takeOverHosting(room);
        wantedSitesIn(room);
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
    std::erase(room.hellos, site);
    lateSiteLeft(room, site);
    const bool hostNow = !room.present.empty() && room.present.front() == room.me;
    if (room.phase == RoomPlaying) {
        dropSite(room, site);
        room.isHost = hostNow; // answers whoever comes now
    } else if (room.phase == RoomWaiting && hostLeft && hostNow) {
        takeOverHosting(room);
        wantedSitesIn(room);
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
        beginWhenReady(room);
    }
}

void received(RoomSite& room, uint16_t from, const std::vector<uint8_t>& payload);

void startPlaying(RoomSite& room, const WelcomeMessage& welcome)
{
    room.welcome = welcome;
    room.welcome.toSite = room.me;
    room.phase = RoomPlaying;
    startSession(room.session, room.welcome, room.me, room.waitForAll);
    for (uint32_t& at : room.heardAt)
        at = room.clockMs;
    room.departures.clear();
    startRoomLog(room.log, room.welcome);
    // What the others sent before this site's Welcome came: a site that began
    // first sends its early frames only in these, never again.
    std::vector<std::pair<uint16_t, std::vector<uint8_t>>> held;
    held.swap(room.late.held);
    for (const auto& [site, payload] : held)
        received(room, site, payload);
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
        answerHello(room, from, *hello);
    } else if (const auto* welcome = std::get_if<WelcomeMessage>(&message)) {
        if (!room.isHost && fromHost && room.phase == RoomWaiting && welcome->toSite == room.me)
            startPlaying(room, *welcome);
    } else if (const auto* refuse = std::get_if<RefuseMessage>(&message)) {
        if (!room.isHost && fromHost && refuse->toSite == room.me)
            end(room, "REFUSED: " + refuse->reason, RoomEndNotJoined);
    } else if (const auto* input = std::get_if<InputMessage>(&message)) {
        if (playing && keepInputAhead(room, from, *input))
            ; // a watcher takes it as it steps
        else if (playing && inputPastGap(room, from, *input))
            ; // the frames between come again
        else if (playing && !receiveInput(room.session, from, *input))
            dropSite(room, from); // inputs that break the rules: its players go to the computer
        else if (playing)
            room.heardAt[sessionIndexOf(room.session, from)] = room.clockMs;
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
    } else if (const auto* seat = std::get_if<SeatMessage>(&message)) {
        takeSeat(room, from, *seat);
    } else if (const auto* piece = std::get_if<CatchUpMessage>(&message)) {
        takeCatchUpPiece(room, from, *piece);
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
        wantedSitesIn(room);
        break;
    case RelayPeerLeft:
        peerLeft(room, event.site);
        break;
    case RelayFrom:
        if (!holdForCatchUp(room, event))
            received(room, event.site, event.payload);
        break;
    case RelayClosed:
        end(room, closedWords(event, room.phase), room.phase == RoomConnecting ? RoomEndNotJoined : RoomEndLost);
        break;
    }
}

void beginRoomGame(RoomSite& room)
{
    if (!room.isHost || room.phase != RoomWaiting || room.beginAsked)
        return;
    room.beginAsked = true;
    room.beginAskedAt = room.clockMs;
    beginWhenReady(room);
}

void setRoomClock(RoomSite& room, uint32_t nowMs)
{
    room.clockMs = nowMs;
    beginWhenReady(room);
}

void leaveRoom(RoomSite& room)
{
    end(room, "YOU LEFT THE ROOM", RoomEndLeft);
}

bool roomHostsNow(const RoomSite& room)
{
    if (room.phase == RoomPlaying)
        return hostSiteAt(room.session, UINT32_MAX) == room.session.localSite; // from the frame the host went
    return room.isHost && room.phase == RoomWaiting;
}

int roomExitStatus(const RoomSite& room)
{
    switch (room.ended) {
    case RoomEndOutOfSync:
        return exitOutOfSync;
    case RoomEndNotJoined:
        return exitNotJoined;
    case RoomEndLost:
        return exitLost;
    case RoomEndNone:
    case RoomEndLeft:
        break;
    }
    return exitLeft;
}

void queueRoomKeys(RoomSite& room, const FrameInput& frame)
{
    if (room.phase != RoomPlaying)
        return;
    const NetSession& s = room.session;
    const bool hosting = s.localSite >= 0 && hostSiteAt(s, s.sites[s.localSite].received) == s.localSite;
    for (int i = 0; i < frame.keyCount; ++i) {
        const KeyEvent key = frame.keys[i];
        // The title and the goodbye have no use for Escape; a guest's keys
        // none at all: there it leaves.
        if (key.down != 0 && menuKeyOf(key.key) == KeyEscape && (!hosting || gameState.menuLevel <= MenuIntro)) {
            room.waitingKeys.clear();
            leaveRoom(room);
            return;
        }
        // Keys that come while the session takes no input (it waits for the
        // others) wait for the next frame it takes.
        room.waitingKeys.push_back(key);
    }
}

void addRoomInput(RoomSite& room, const FrameInput& frame, bool active)
{
    queueRoomKeys(room, frame);
    if (room.phase != RoomPlaying)
        return;
    NetSession& s = room.session;
    if (room.isHost)
        sendCatchUps(room);
    if (s.localSite < 0) {
        takeInputsAhead(room);
        // A watcher sends nothing; its hashes are only its own log's.
        room.waitingKeys.clear();
        for (const HashMessage& hash : takeNewHashes(s))
            logHash(room.log, hash);
        return;
    }
    if (s.sites[s.localSite].received > s.shown + s.inputDelay)
        return;
    NetFrameInput in{};
    in.flags = active ? 0 : NetFlagPaused;
    // The keys of the frame this input is for work the game on the site that
    // hosts it (by what this site knows now: keys a new host pressed before it
    // heard it hosts count for nothing, alike everywhere).
    const bool hosting = hostSiteAt(s, s.sites[s.localSite].received) == s.localSite;
    for (const KeyEvent key : room.waitingKeys) {
        trackKeyLevel(room.keys, key);
        if (key.down != 0 && key.key >= Key1 && key.key <= Key4)
            setViewMode(int(key.key - Key1)); // the view is each site's own
        const KeyEvent menu = {key.down, menuKeyOf(key.key)};
        if (hosting && menu.key != KeyNone && in.keyCount < maxNetKeysPerFrame)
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
        end(room, "OUT OF SYNC AT FRAME " + std::to_string(s.outOfSyncAt), RoomEndOutOfSync);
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

namespace {

std::vector<std::string> playingNotice(const RoomSite& room)
{
    std::vector<std::string> lines;
    const NetSession& s = room.session;
    // Sites whose input this one waits for and has not heard from for a while;
    // only those furthest behind: a site that waits for them goes quiet too.
    uint32_t behind = UINT32_MAX;
    for (int i = 0; i < s.siteCount; ++i)
        if (!s.sites[i].gone)
            behind = std::min(behind, s.sites[i].received);
    uint32_t longest = 0;
    std::vector<int> quiet;
    for (int i = 0; i < s.siteCount; ++i) {
        const NetSite& site = s.sites[i];
        const uint32_t silent = room.clockMs - room.heardAt[i];
        if (i != s.localSite && !site.gone && site.received == behind && site.received <= s.shown &&
            silent >= quietNoticeMs) {
            quiet.push_back(i);
            longest = std::max(longest, silent);
        }
    }
    if (!quiet.empty()) {
        lines.push_back("WAITING " + std::to_string((longest + 500) / 1000) + " S FOR");
        for (int i : quiet)
            lines.push_back(playersOf(s, i));
    }
    for (const RoomSite::Departure& gone : room.departures)
        if (room.clockMs - gone.at < leftNoticeMs) {
            lines.push_back(playersOf(s, gone.site) + " LEFT:");
            lines.push_back("THE COMPUTER PLAYS FOR IT NOW");
        }
    if (s.heldBy >= 0) {
        lines.push_back("PAUSED");
        lines.push_back(playersOf(s, s.heldBy) + " IS AWAY");
    }
    return lines;
}

} // namespace

std::vector<std::string> roomNotice(const RoomSite& room)
{
    switch (room.phase) {
    case RoomConnecting:
        return {"JOINING THE ROOM"};
    case RoomEnded:
        return {room.endReason};
    case RoomPlaying:
        return playingNotice(room);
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
