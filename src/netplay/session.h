#pragma once
// A game shared by the sites of a room: every site steps the same frames from
// the same inputs (the host's menu keys, each site's players' paddle
// positions). A site's own input waits inputDelay frames before it is
// stepped, so a peer's usually arrives in time; when it has not, the frame is
// stepped on a guess (the site's last input again) and stepped again,
// silently, once the real one differs. A site that waits instead (waitForAll)
// steps only frames whose every input is known: slower to answer, but every
// frame it shows is final, which scripted sites and tests want.
//
// Plain code with no transport: whoever drives the session hands it the
// local input and whatever arrives, and sends what it asks to send.
#include <cstdint>
#include <vector>

#include "game/game.h"
#include "netplay/messages.h"

// Frames a site may run ahead of the newest frame it holds from every site.
constexpr uint32_t rollbackWindow = 8;
// Inputs kept per site: far more than the window, so a resend never lands
// outside them.
constexpr uint32_t inputRing = 64;

struct NetSite {
    uint16_t relayId;
    uint8_t firstPlayer;
    uint8_t playerCount;
    uint32_t received;  // every frame below this one is known
    bool gone;          // left or dropped: its players are the computer's from goneFrom on
    uint32_t goneFrom;
    // A site that left and came back (siteReturned): the computer played its
    // players over [awayFrom, backFrom); the first frame stepped from backFrom
    // on hands them back to the controllers they had (at step handedBackAt).
    uint32_t awayFrom;
    uint32_t backFrom;
    uint32_t handedBackAt;
    uint8_t controllerBefore[maxNetPlayers];
    NetFrameInput inputs[inputRing]; // by frame modulo inputRing
};

struct NetSession {
    int siteCount = 0;
    int localSite = 0;     // index into sites; -1 on a site that only watches
    uint32_t inputDelay = 1;
    bool waitForAll = false;
    NetSite sites[maxNetSites]{};

    uint32_t shown = 0;     // frames stepped and shown so far: the next frame is this one
    uint32_t confirmed = 0; // frames stepped on every site's real input
    // A frame where some site is away (its window inactive, its tab hidden)
    // is held: the game stands still and its clock with it, so the rules'
    // clock counts only the frames stepped.
    uint32_t steps = 0;
    int heldBy = -1; // the site whose absence held the newest frame, or -1
    // The state before each of the last frames, by frame modulo the ring;
    // what each predicted frame was stepped on.
    GameState saved[rollbackWindow + 1];
    uint32_t stepsBefore[rollbackWindow + 1];
    NetFrameInput guessed[maxNetSites][rollbackWindow + 1];

    // Own hashes of confirmed frames, and the peers' of frames not yet
    // confirmed here, one a frame, waiting for ours. A peer confirms no frame
    // beyond this site's own input, so few ever wait.
    struct FrameHash {
        uint32_t frame;
        uint64_t hash;
    };
    std::vector<FrameHash> ownHashes;
    std::vector<FrameHash> peerHashes;
    uint64_t hashesRefused = 0; // peers' hashes of frames no check can reach
    std::vector<HashMessage> unsentHashes;
    long outOfSyncAt = -1; // the first frame whose hashes differed

    // Measured
    uint64_t rollbacks = 0;
    uint64_t framesSteppedAgain = 0;
    uint32_t longestRollback = 0;
};

// Sets up a session for the sites a Welcome lists (host first), this site
// being the one with localRelayId, and puts every site to a fresh state at
// frame 0. The first inputDelay frames of every site are neutral.
void startSession(NetSession& session, const WelcomeMessage& welcome, uint16_t localRelayId, bool waitForAll);

// This site's input for the next frame it may send (shown + inputDelay);
// returns that frame. The caller sends it (with the frames not yet
// acknowledged) in an Input message.
uint32_t addLocalInput(NetSession& session, const NetFrameInput& input);
// An Input message of site relayId: its new frames are kept. False when it
// breaks the rules (a gap, frames too far ahead, more players than the site
// has): the caller drops that site.
bool receiveInput(NetSession& session, uint16_t relayId, const InputMessage& input);
// Site relayId left: its players are the computer's from the first frame it
// did not send.
void siteLeft(NetSession& session, uint16_t relayId);
// The site (index into sites) whose menu keys work the shared game at frame:
// the first in join order not gone by then. Every site knows the same frame
// each site went from, so the host changes at the same frame everywhere.
int hostSiteAt(const NetSession& session, uint32_t frame);

// From frame on, the site relayId steers the players of sites[slot] again
// (a site that left came back, or another took its place): frame lies beyond
// what any site has confirmed, as the host's input of it follows the word.
// What was stepped from frame on is stepped again.
void siteReturned(NetSession& session, int slot, uint16_t relayId, uint32_t frame);

// Steps the next frame if it may be stepped: with waitForAll only once every
// input is known; otherwise up to rollbackWindow frames ahead of them, having
// first stepped again, silently, whatever was stepped on a guess that proved
// wrong. True when a frame was stepped: the caller then plays its sounds and
// draws drawing.
bool advanceSession(NetSession& session, FrameDrawing& drawing);

// An Input message with the newest frames of this site's own input, for the
// caller to send.
InputMessage localInputMessage(const NetSession& session);

// Hashes of confirmed frames: every hashIntervalFrames-th frame's state, for
// the caller to send as Hash messages (taken once each).
std::vector<HashMessage> takeNewHashes(NetSession& session);
// A peer's hash: compared with ours for that frame, now or once ours is known.
// A hash no peer in step could send (beyond this site's own input, of no hash
// frame, or older than the hashes kept) is refused and counted: it says
// nothing of the shared game.
void receiveHash(NetSession& session, const HashMessage& hash);

// Frames this site has stepped beyond what every site has sent: how far it
// runs on guesses.
uint32_t framesAhead(const NetSession& session);
// Whether this site runs further ahead of the others than a round trip of
// roundTripFrames explains: it should then let one frame's time pass without
// stepping, so that sites whose clocks started or run apart ease back together
// instead of one of them always guessing.
bool runsAhead(const NetSession& session, uint32_t roundTripFrames);

// The state's hash without what each site keeps for its own view (the view
// mode and the camera), which may differ between sites.
uint64_t hashSharedState(const GameState& state);
