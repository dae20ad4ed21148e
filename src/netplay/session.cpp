#include "netplay/session.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t savedRing = rollbackWindow + 1;

bool sameInput(const NetFrameInput& a, const NetFrameInput& b)
{
    if (a.flags != b.flags || a.keyCount != b.keyCount || a.playerCount != b.playerCount)
        return false;
    for (int k = 0; k < a.keyCount; ++k)
        if (a.keys[k].down != b.keys[k].down || a.keys[k].key != b.keys[k].key)
            return false;
    // Bits, not values: the steps must be handed exactly what was sent.
    return std::memcmp(a.players, b.players, sizeof(PaddleControl) * a.playerCount) == 0;
}

NetSite* siteWithId(NetSession& s, uint16_t relayId)
{
    for (int i = 0; i < s.siteCount; ++i)
        if (s.sites[i].relayId == relayId)
            return &s.sites[i];
    return nullptr;
}

// Every frame below this is known from every site still playing.
uint32_t knownFromAll(const NetSession& s)
{
    uint32_t known = UINT32_MAX;
    for (int i = 0; i < s.siteCount; ++i)
        if (!s.sites[i].gone)
            known = std::min(known, s.sites[i].received);
    return known;
}

constexpr uint32_t noStep = UINT32_MAX;

// Whether the computer plays the site's players at frame f.
bool awayAt(const NetSite& site, uint32_t f)
{
    return (site.gone && f >= site.goneFrom) || (f >= site.awayFrom && f < site.backFrom);
}

// What a site is taken to send for frame f: its input when known; once gone,
// nothing; else a guess: its players where they last were, no keys.
NetFrameInput inputFor(const NetSite& site, uint32_t f)
{
    if (f >= site.awayFrom && f < site.backFrom) {
        NetFrameInput away{};
        away.playerCount = site.playerCount;
        return away;
    }
    if (f < site.received)
        return site.inputs[f % inputRing];
    NetFrameInput guess{};
    guess.playerCount = site.playerCount;
    if (site.received > 0) {
        guess = site.inputs[(site.received - 1) % inputRing];
        guess.keyCount = 0; // a key is pressed once: never guessed again
    }
    return guess;
}

// The walls of a player whose site is gone go to the computer, in the state,
// so that stepping again from before it does the same.
void handPlayerToComputer(int player)
{
    GameState& g = gameState;
    g.playerControl[player] = ControllerComputer;
    for (PaddleAssignment& wall : g.paddleAssign)
        if (wall.owner == player)
            wall.controller = ControllerComputer;
}

// A site that came back steers its players with the controllers they had; in
// play its walls follow (in the menus the computer plays every wall anyway).
void handPlayerBack(int player, uint8_t controller)
{
    GameState& g = gameState;
    g.playerControl[player] = controller;
    if (g.menuLevel != MenuPlay)
        return;
    for (PaddleAssignment& wall : g.paddleAssign)
        if (wall.owner == player)
            wall.controller = controller;
}

void stepFrame(NetSession& s, uint32_t f, FrameDrawing& drawing)
{
    NetFrameInput inputs[maxNetSites];
    for (int i = 0; i < s.siteCount; ++i) {
        inputs[i] = inputFor(s.sites[i], f);
        s.guessed[i][f % savedRing] = inputs[i];
    }
    s.saved[f % savedRing] = gameState;
    s.stepsBefore[f % savedRing] = s.steps;

    s.heldBy = -1;
    for (int i = 0; i < s.siteCount; ++i)
        if ((inputs[i].flags & NetFlagPaused) != 0 && !awayAt(s.sites[i], f))
            s.heldBy = i;
    if (s.heldBy >= 0)
        return;

    FrameInput frame{};
    frame.now = fixedStepTime(uint64_t(s.steps) + 1);
    ++s.steps;
    frame.cursor = {320, 240};
    const NetFrameInput& host = inputs[hostSiteAt(s, f)];
    frame.keyCount = host.keyCount;
    std::copy(host.keys, host.keys + host.keyCount, frame.keys);
    if (!beginStep(frame))
        return;
    for (int i = 0; i < s.siteCount; ++i) {
        NetSite& site = s.sites[i];
        const bool handBack = f >= site.backFrom && site.backFrom > site.awayFrom &&
                              (site.handedBackAt == noStep || s.steps <= site.handedBackAt);
        if (handBack)
            site.handedBackAt = s.steps; // stepped again from before, it is handed back again
        for (int k = 0; k < site.playerCount; ++k) {
            const int player = site.firstPlayer + k;
            if (awayAt(site, f)) {
                if (gameState.playerControl[player] != ControllerComputer)
                    site.controllerBefore[k] = gameState.playerControl[player];
                handPlayerToComputer(player); // every frame: its first may have been held
                continue;
            }
            if (handBack)
                handPlayerBack(player, site.controllerBefore[k]);
            const uint8_t controller = gameState.playerControl[player];
            if (controller != ControllerComputer && k < inputs[i].playerCount)
                gameState.paddleControl[controller] = inputs[i].players[k];
        }
    }
    finishStep(drawing);
}

// Steps again, silently, from the first frame whose guess proved wrong.
void correctGuesses(NetSession& s, uint32_t upTo)
{
    uint32_t first = upTo;
    for (uint32_t f = s.confirmed; f < upTo && first == upTo; ++f)
        for (int i = 0; i < s.siteCount; ++i) {
            const NetFrameInput real = inputFor(s.sites[i], f);
            if (!sameInput(real, s.guessed[i][f % savedRing])) {
                first = f;
                break;
            }
        }
    if (first < upTo) {
        restoreStateKeepingView(s.saved[first % savedRing]);
        s.steps = s.stepsBefore[first % savedRing];
        FrameDrawing unused;
        for (uint32_t f = first; f < s.shown; ++f)
            stepFrame(s, f, unused);
        ++s.rollbacks;
        s.framesSteppedAgain += s.shown - first;
        s.longestRollback = std::max(s.longestRollback, s.shown - first);
    }
}

// The hash of the state before each hashIntervalFrames-th frame F with
// from < F <= to: the current state for F == shown, else the one saved.
void noteHashes(NetSession& s, uint32_t from, uint32_t to)
{
    for (uint32_t f = (from / hashIntervalFrames + 1) * hashIntervalFrames; f <= to; f += hashIntervalFrames) {
        const GameState& state = f == s.shown ? gameState : s.saved[f % savedRing];
        const uint64_t hash = hashSharedState(state);
        s.ownHashes.push_back({f, hash});
        s.unsentHashes.push_back({f, hash});
    }
}

// Hashes older than this are let go: a peer's hash of such a frame can no
// longer meet ours.
uint32_t oldestHashKept(const NetSession& s)
{
    constexpr uint32_t kept = 16 * hashIntervalFrames;
    return s.confirmed > kept ? s.confirmed - kept : 0;
}

void noteOutOfSync(NetSession& s, uint32_t frame)
{
    if (s.outOfSyncAt < 0 || long(frame) < s.outOfSyncAt)
        s.outOfSyncAt = long(frame);
}

// A peer's hash of a confirmed frame against ours.
void checkHash(NetSession& s, const NetSession::FrameHash& peer)
{
    for (const NetSession::FrameHash& own : s.ownHashes)
        if (own.frame == peer.frame) {
            if (own.hash != peer.hash)
                noteOutOfSync(s, peer.frame);
            return;
        }
}

// The peers' hashes that waited for frames now confirmed meet ours.
void compareHashes(NetSession& s)
{
    std::erase_if(s.peerHashes, [&s](const NetSession::FrameHash& peer) {
        if (peer.frame > s.confirmed)
            return false;
        checkHash(s, peer);
        return true;
    });
    const uint32_t keepFrom = oldestHashKept(s);
    std::erase_if(s.ownHashes, [keepFrom](const NetSession::FrameHash& own) { return own.frame < keepFrom; });
}

} // namespace

void startSession(NetSession& s, const WelcomeMessage& welcome, uint16_t localRelayId, bool waitForAll)
{
    s.siteCount = welcome.siteCount;
    s.localSite = -1;
    s.inputDelay = welcome.inputDelay;
    s.waitForAll = waitForAll;
    s.shown = 0;
    s.confirmed = 0;
    s.steps = 0;
    s.heldBy = -1;
    s.ownHashes.clear();
    s.peerHashes.clear();
    s.unsentHashes.clear();
    s.outOfSyncAt = -1;
    s.rollbacks = s.framesSteppedAgain = 0;
    s.hashesRefused = 0;
    s.longestRollback = 0;
    for (int i = 0; i < s.siteCount; ++i) {
        NetSite& site = s.sites[i];
        site = NetSite{};
        site.relayId = welcome.sites[i].relayId;
        site.firstPlayer = welcome.sites[i].firstPlayer;
        site.playerCount = welcome.sites[i].playerCount;
        for (uint32_t f = 0; f < s.inputDelay; ++f)
            site.inputs[f].playerCount = site.playerCount;
        site.received = s.inputDelay;
        site.handedBackAt = noStep;
        for (uint8_t& c : site.controllerBefore)
            c = ControllerComputer;
        if (site.relayId == localRelayId)
            s.localSite = i;
    }
    // A fresh game, as at start-up, on every site alike.
    resetGameState(gameState);
    resetMenuCaptions();
    buildStarField();
    resetBallVelocity();
    GameState fresh = gameState;
    int players = 0;
    for (int i = 0; i < s.siteCount; ++i)
        players += s.sites[i].playerCount;
    fresh.playerCount = uint32_t(std::clamp(players, 1, maxPlayers));
    restoreState(fresh);
}

uint32_t addLocalInput(NetSession& s, const NetFrameInput& input)
{
    NetSite& local = s.sites[s.localSite];
    const uint32_t frame = local.received;
    if (frame > s.shown + s.inputDelay)
        return frame - 1; // already as far ahead as the delay allows
    local.inputs[frame % inputRing] = input;
    local.inputs[frame % inputRing].playerCount = local.playerCount;
    local.received = frame + 1;
    return frame;
}

bool receiveInput(NetSession& s, uint16_t relayId, const InputMessage& message)
{
    NetSite* site = siteWithId(s, relayId);
    if (!site || (s.localSite >= 0 && site == &s.sites[s.localSite]) || site->gone)
        return site != nullptr && site->gone;
    for (int k = 0; k < message.frameCount; ++k) {
        const uint32_t f = message.firstFrame + uint32_t(k);
        if (f < site->received)
            continue; // sent again until acknowledged
        if (f > site->received || f >= s.confirmed + inputRing - rollbackWindow - 1)
            return false; // a gap, or further ahead than any site may run
        if (message.frames[k].playerCount != site->playerCount)
            return false;
        site->inputs[f % inputRing] = message.frames[k];
        site->received = f + 1;
    }
    return true;
}

void siteLeft(NetSession& s, uint16_t relayId)
{
    NetSite* site = siteWithId(s, relayId);
    if (!site || site->gone)
        return;
    site->gone = true;
    site->goneFrom = site->received;
    // Frames from goneFrom on that were already stepped had its players steered
    // by a guess, not by the computer, and each site heard of the leaving at a
    // frame of its own: they are stepped again, as no real input matches
    // guesses marked so.
    const auto index = site - s.sites;
    for (uint32_t f = std::max(site->goneFrom, s.confirmed); f < s.shown; ++f)
        s.guessed[index][f % savedRing].flags = 0xFF;
}

void siteReturned(NetSession& s, int slot, uint16_t relayId, uint32_t frame)
{
    if (slot < 0 || slot >= s.siteCount)
        return;
    NetSite& site = s.sites[slot];
    // A site whose leaving this one has not heard of yet left after the last
    // frame it sent.
    site.awayFrom = std::min(site.gone ? site.goneFrom : site.received, frame);
    site.backFrom = frame;
    site.gone = false;
    site.relayId = relayId;
    site.received = frame;
    site.handedBackAt = noStep;
    for (uint32_t f = std::max(frame, s.confirmed); f < s.shown; ++f)
        s.guessed[slot][f % savedRing].flags = 0xFF;
}

int hostSiteAt(const NetSession& s, uint32_t frame)
{
    // A site that left and came back hosts no more: it came back last.
    for (int i = 0; i < s.siteCount; ++i)
        if ((!s.sites[i].gone || frame < s.sites[i].goneFrom) &&
            (s.sites[i].backFrom <= s.sites[i].awayFrom || frame < s.sites[i].awayFrom))
            return i;
    return s.localSite; // never: this site itself is not gone
}

bool advanceSession(NetSession& s, FrameDrawing& drawing)
{
    const uint32_t known = knownFromAll(s);
    if (s.waitForAll) {
        if (known <= s.shown)
            return false;
        stepFrame(s, s.shown, drawing);
        const uint32_t before = s.confirmed;
        s.shown += 1;
        s.confirmed = s.shown;
        noteHashes(s, before, s.confirmed);
        compareHashes(s);
        return true;
    }
    const uint32_t upTo = std::min(known, s.shown);
    if (upTo > s.confirmed) {
        correctGuesses(s, upTo);
        noteHashes(s, s.confirmed, upTo);
        s.confirmed = upTo;
        compareHashes(s);
    }
    if (s.shown >= s.confirmed + rollbackWindow)
        return false; // too far ahead of what is known: wait
    stepFrame(s, s.shown, drawing);
    s.shown += 1;
    if (known >= s.shown && s.confirmed < s.shown) {
        noteHashes(s, s.confirmed, s.shown);
        s.confirmed = s.shown;
        compareHashes(s);
    }
    return true;
}

InputMessage localInputMessage(const NetSession& s)
{
    const NetSite& local = s.sites[s.localSite];
    InputMessage message;
    const uint32_t count = std::min<uint32_t>(local.received, maxInputFrames);
    message.firstFrame = local.received - count;
    message.frameCount = uint8_t(count);
    for (uint32_t k = 0; k < count; ++k)
        message.frames[k] = local.inputs[(message.firstFrame + k) % inputRing];
    message.acknowledged = s.confirmed > 0 ? s.confirmed - 1 : noFrameAcknowledged;
    return message;
}

std::vector<HashMessage> takeNewHashes(NetSession& s)
{
    std::vector<HashMessage> out;
    out.swap(s.unsentHashes);
    return out;
}

namespace {

// A site that plays: what it has sent, as no peer confirms a frame without
// its input. One that watches has sent nothing, but a peer's hash comes after
// the peer's own input of the frames before it.
uint32_t newestPeerCanConfirm(const NetSession& s)
{
    if (s.localSite >= 0)
        return s.sites[s.localSite].received;
    uint32_t newest = 0;
    for (int i = 0; i < s.siteCount; ++i)
        newest = std::max(newest, s.sites[i].received);
    return newest;
}

} // namespace

void receiveHash(NetSession& s, const HashMessage& hash)
{
    const NetSession::FrameHash peer{hash.frame, hash.stateHash};
    // A peer confirms no frame this site has not sent its input for, and
    // hashes only every hashIntervalFrames-th: any other hash, or one older
    // than ours kept, can never be checked and is not kept.
    if (peer.frame == 0 || peer.frame % hashIntervalFrames != 0 || peer.frame > newestPeerCanConfirm(s) ||
        peer.frame < oldestHashKept(s)) {
        ++s.hashesRefused;
        return;
    }
    if (peer.frame <= s.confirmed) {
        checkHash(s, peer);
        return;
    }
    // One hash a frame waits for ours: two peers that differ on a frame are
    // out of sync there, whatever this site's hash will be.
    for (const NetSession::FrameHash& waiting : s.peerHashes)
        if (waiting.frame == peer.frame) {
            if (waiting.hash != peer.hash)
                noteOutOfSync(s, peer.frame);
            return;
        }
    s.peerHashes.push_back(peer);
}

uint32_t framesAhead(const NetSession& s)
{
    const uint32_t known = knownFromAll(s);
    return s.shown > known ? s.shown - known : 0;
}

bool runsAhead(const NetSession& s, uint32_t roundTripFrames)
{
    // In step with the others, a site runs on guesses for the one-way trip
    // less its input delay and the frame in hand; two frames of slack keep
    // jitter from slowing it.
    const uint32_t oneWay = (roundTripFrames + 1) / 2;
    const uint32_t expected = oneWay > s.inputDelay + 1 ? oneWay - s.inputDelay - 1 : 0;
    return framesAhead(s) > expected + 2;
}

uint64_t hashSharedState(const GameState& state)
{
    return hashState(state, false);
}
