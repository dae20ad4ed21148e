#pragma once
// One site's part in a room of bounzer-relay, from joining to the end of the
// shared game: who is there and who hosts, the Hello and the Welcome, the
// session once the game begins, and why it ended.
//
// The first site in a room hosts: it admits the Hellos of the others as they
// come (refusing another build of the rules, and anyone once the game has
// begun) and begins the game when it says so, or by itself once wantedSites
// are in the room. It begins only once every site the room shows has said
// Hello, or has been told why not. Each site steers one player, in the order
// the sites joined; the shared game then opens on its title and menu, where
// the host's keys choose the players' controllers and walls and START begins
// play everywhere. A host that leaves hands hosting to the next site in join
// order: in the room at once, in the game from the frame it went.
//
// Plain code without a transport: the driver (the game's thread, the page's
// frame, the capture tool) hands it the relay's events and this site's frame
// input, and sends what it leaves in outbox.
#include <cstdint>
#include <string>
#include <vector>

#include "net/relay_client.h"
#include "netplay/rejoin.h"
#include "netplay/room_log.h"
#include "netplay/session.h"

enum RoomPhase : uint8_t {
    RoomConnecting, // waiting for the relay's Joined
    RoomWaiting,    // in the room, the game not yet begun
    RoomPlaying,
    RoomEnded, // endReason says why
};

// How a room ended for this site, which the drivers' exit statuses tell.
enum RoomEnd : uint8_t {
    RoomEndNone,
    RoomEndLeft,      // this site left by choice
    RoomEndNotJoined, // never got in: no room there, the relay or the host refused
    RoomEndLost,      // in the room, then the connection was lost
    RoomEndOutOfSync,
};

// Exit statuses of a shared game, as `bounzer --help` and the manual list them.
constexpr int exitLeft = 0;
constexpr int exitOutOfSync = 1;
constexpr int exitNotJoined = 2;
constexpr int exitLost = 3;

struct RoomPost {
    uint16_t target; // everySite or one site
    std::vector<uint8_t> bytes;
};

struct RoomSite {
    RoomPhase phase = RoomConnecting;
    bool waitForAll = false; // step only frames every site's input is known for
    int wantedSites = 0;     // the host begins by itself once this many are in; 0: when told
    uint8_t inputDelay = 2;  // the host's choice, in frames

    std::string code; // the room's code
    uint16_t me = 0;
    bool isHost = false;
    std::vector<uint16_t> present; // every site in the room, join order
    WelcomeMessage welcome;        // the host's: the sites admitted so far, itself first
    std::string endReason;
    RoomEnd ended = RoomEndNone;
    uint32_t clockMs = 0; // the driver's clock (setRoomClock), which the notices and waits count on

    std::vector<uint16_t> hellos;  // sites whose Hello of these rules came, join order (any may come to host)
    std::vector<uint16_t> refused; // sites the host refused
    bool beginAsked = false;       // the host said begin: it does once every site present has answered
    uint32_t beginAskedAt = 0;
    uint32_t heardAt[maxNetSites]{}; // by session site: when its newest Input came
    struct Departure {
        int site; // index into the session's sites
        uint32_t at;
    };
    std::vector<Departure> departures; // sites that left the game, said for a while

    NetSession session;
    KeyLevels keys{};            // this site's own steering keys
    PaddleControl steering[4]{}; // where this site's players' paddles go, by controller
    std::vector<KeyEvent> waitingKeys; // come while the session took no input
    std::vector<RoomPost> outbox;
    RoomLog log; // what this site knows for sure of the game, kept when it goes out of sync
    // Sites that join the game as it runs (netplay/rejoin.h); its held
    // messages are also what a guest hears before its Welcome (the others'
    // may come first: the relay orders only each sender's own), taken once it
    // plays, as an Input carries only the newest frames.
    RoomLateJoin late;

    // The round trip to the others, from a Ping now and then: how far ahead
    // of them this site may run on guesses without being ahead in time.
    uint32_t pingSequence = 0;
    uint32_t pingSentAt = 0; // ms, the clock frames are handed with
    bool pingOut = false;
    bool pongIn = false;
    int32_t roundTripMs = -1; // -1 until measured
};

// Hands one event of the relay to the room.
void noteRelayEvent(RoomSite& room, const RelayEvent& event);
// The host begins the game: at once when every site present has said Hello
// (or been refused), else once they have, or after beginWaitMs, refusing at
// once those still silent.
void beginRoomGame(RoomSite& room);
constexpr uint32_t beginWaitMs = 10000;
// The driver's clock, in ms, once per frame or wait.
void setRoomClock(RoomSite& room, uint32_t nowMs);
// This site leaves by choice (its driver then closes the connection).
void leaveRoom(RoomSite& room);
// Whether this site's menu keys work the shared game (or begin it) now.
bool roomHostsNow(const RoomSite& room);
// The exit status that tells how the room ended for this site: exitLeft while
// it has not.
int roomExitStatus(const RoomSite& room);

// Keys this site pressed, for its next input (addRoomInput takes them too):
// an Escape that leaves the room (see below) does so at once, even while the
// session takes no input.
void queueRoomKeys(RoomSite& room, const FrameInput& input);
// This site's input for its next frame: its players' paddles from its own
// keys, mouse, pads and camera, the host's menu keys, paused while the window is not
// active. The view keys (1-4) change this site's view alone. Escape leaves the
// room on a site whose Escape the shared game has no use for: any guest, and
// the host at the title or the goodbye. While the session waits for the others
// and takes no input, the keys wait with it.
// Queues the input and any new hashes to be sent.
void addRoomInput(RoomSite& room, const FrameInput& input, bool active);
// Steps the next frame when it may be (see advanceSession); true when one was.
// A hash that differs ends the room "out of sync at frame N" and tells the
// others.
bool advanceRoom(RoomSite& room, FrameDrawing& drawing);

// Whether this site runs further ahead of the others than the round trip
// explains (runsAhead): its driver should then let a frame's time pass now and
// then without stepping.
bool roomRunsAhead(const RoomSite& room);

// What the screen says while waiting, or over the game: who is there, whom it
// waits for and how long, who left or is away, why the room ended; empty when
// nothing needs saying. Players are named by number and colour. Plain
// upper-case text in the game's font; the keys' hints are the driver's.
std::vector<std::string> roomNotice(const RoomSite& room);

// Sends what the room queued, then hands it what the relay has, waiting up to
// timeoutMs for it. Returns how many events came. (Inline: only the drivers
// that open a relay connection link the relay's client.)
inline int pumpRoom(RoomSite& room, RelayConnection* relay, int timeoutMs)
{
    for (const RoomPost& p : room.outbox)
        sendToRoom(relay, p.bytes.data(), p.bytes.size(), p.target);
    room.outbox.clear();
    return pollRelay(relay, timeoutMs, [&room](const RelayEvent& event) { noteRelayEvent(room, event); });
}
