// The room's protocol between sites in one process, through a stand-in relay
// that delivers each site's outbox as the real one would: who hosts, who is
// admitted or refused and why, and what ends a room.
#include <gtest/gtest.h>

#include "netplay/room.h"

namespace {

// Stands in for the relay inside one process. Each site's id is its index plus one. A site that
// leaves keeps its slot as a null pointer, so the others keep their ids and the next site to join
// gets a new id rather than one that was used before.
struct Relay {
    // A null entry is a site that has left; every delivery and every event skips it.
    std::vector<RoomSite*> sites; // in join order; site ids 1, 2, ...

    // Builds the Joined event for the site at index: its own id is index + 1, and present lists
    // every id from 1 up to its own. For example, index 2 gives you = 3 and present = {1, 2, 3}.
    RelayEvent joinedEvent(size_t index)
    {
        RelayEvent e;
        e.kind = RelayJoined;
        e.joined.room = "7KQ2M9TXHC";
        e.joined.you = uint16_t(index + 1);
        for (size_t i = 0; i <= index; ++i)
            e.joined.present.push_back(uint16_t(i + 1));
        return e;
    }

    // The newcomer hears Joined before the sites already there hear PeerJoined. Nothing posted to
    // an outbox moves until deliver() runs, so a test can hold back or reorder posts in between.
    void join(RoomSite& site)
    {
        sites.push_back(&site);
        // Taken after the push_back, so this is the newcomer's own index and its id is one more.
        const size_t index = sites.size() - 1;
        noteRelayEvent(site, joinedEvent(index));
        RelayEvent arrived;
        arrived.kind = RelayPeerJoined;
        arrived.site = uint16_t(index + 1);
        // Only the earlier sites hear of the arrival; the newcomer has already learned the list
        // from its Joined event.
        for (size_t i = 0; i < index; ++i)
            if (sites[i])
                noteRelayEvent(*sites[i], arrived);
    }

    // The slot is cleared before anyone is told, so the leaving site hears nothing of its own
    // leaving and nothing is delivered to it again. Whatever is still in its outbox is never sent.
    void leave(size_t index)
    {
        RelayEvent left;
        left.kind = RelayPeerLeft;
        left.site = uint16_t(index + 1);
        sites[index] = nullptr;
        for (RoomSite* s : sites)
            if (s)
                noteRelayEvent(*s, left);
    }

    // Delivers every outbox until all are empty.
    void deliver()
    {
        // Makes whole passes until one delivers nothing, because a site handed a message may post
        // more while handling it, and those posts must go out too.
        for (bool more = true; more;) {
            more = false;
            for (size_t i = 0; i < sites.size(); ++i) {
                if (!sites[i])
                    continue;
                // The outbox is swapped out before delivery, so the loop walks a vector that does
                // not change. Anything posted while handling goes out on a later turn.
                std::vector<RoomPost> posts;
                posts.swap(sites[i]->outbox);
                for (const RoomPost& post : posts)
                    for (size_t j = 0; j < sites.size(); ++j)
                        if (j != i && sites[j] && (post.target == everySite || post.target == j + 1)) {
                            RelayEvent from;
                            from.kind = RelayFrom;
                            from.site = uint16_t(i + 1);
                            from.payload = post.bytes;
                            noteRelayEvent(*sites[j], from);
                            // Only an actual delivery asks for another pass, so a post whose
                            // target has left is dropped without keeping the loop alive.
                            more = true;
                        }
            }
        }
    }
};

// The sites share one global game state and run control, so each test starts from reset run
// control and leaves the state and menu captions reset for the next test.
class RoomTest : public ::testing::Test {
protected:
    void SetUp() override { resetRunControl(); }
    void TearDown() override
    {
        resetGameState(gameState);
        resetMenuCaptions();
    }
};

// Ends every line with '|', the last one included. An empty notice therefore compares as "" and a
// one-line notice as "TEXT|".
std::string joinedLines(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "|";
    return all;
}

TEST_F(RoomTest, TheFirstSiteHostsAndBeginsTheGameForEveryoneItAdmitted)
{
    Relay relay;
    RoomSite host, second, third;
    // Alone in the room, the first site hosts and waits. Its notice counts the players against the
    // three a room holds.
    relay.join(host);
    EXPECT_TRUE(host.isHost);
    EXPECT_EQ(host.phase, RoomWaiting);
    EXPECT_EQ(joinedLines(roomNotice(host)), "ROOM 7KQ2M9TXHC|1 OF 3 PLAYERS HERE|PASS THE CODE ON|ENTER BEGINS|");
    relay.join(second);
    relay.join(third);
    // The guests' Hellos reach the host only here; before this, welcome counted the host alone.
    relay.deliver();
    EXPECT_FALSE(second.isHost);
    EXPECT_EQ(second.phase, RoomWaiting);
    EXPECT_EQ(joinedLines(roomNotice(second)), "ROOM 7KQ2M9TXHC|3 IN THE ROOM|WAITING FOR THE HOST|");
    EXPECT_EQ(host.welcome.siteCount, 3);
    EXPECT_EQ(joinedLines(roomNotice(host)), "ROOM 7KQ2M9TXHC|3 OF 3 PLAYERS HERE|THE ROOM IS FULL|ENTER BEGINS|");

    // Nothing moves until the relay delivers the host's begin to the guests.
    beginRoomGame(host);
    relay.deliver();
    for (RoomSite* site : {&host, &second, &third}) {
        ASSERT_EQ(site->phase, RoomPlaying);
        EXPECT_EQ(site->session.siteCount, 3);
        // Every site agrees on the order of sites, and a site's first player is its place in that
        // order.
        for (int i = 0; i < 3; ++i) { // the same sites in the same order, one player each
            EXPECT_EQ(site->session.sites[i].relayId, i + 1);
            EXPECT_EQ(site->session.sites[i].firstPlayer, i);
            EXPECT_EQ(site->session.sites[i].playerCount, 1);
        }
        EXPECT_EQ(site->session.inputDelay, host.inputDelay);
    }
    // localSite is the site's place in the session's list, not its relay id: the second has id 2
    // at place 1.
    EXPECT_EQ(second.session.localSite, 1);
    EXPECT_EQ(third.session.localSite, 2);
}

// The host steps frames alone (the sites share one process's game state, so
// only one of them steps at a time) until a newcomer's catch-up has gone.
void hostPlaysUntil(Relay& relay, RoomSite& host, const RoomSite& newcomer)
{
    FrameDrawing drawing;
    FrameInput input{};
    // Bounded at 600 frames, 17 ms apart on the input clock, in case the newcomer never gets to
    // play.
    for (int f = 0; f < 600 && newcomer.phase != RoomPlaying; ++f) {
        input.now = uint32_t(f * 17);
        addRoomInput(host, input, true);
        advanceRoom(host, drawing);
        // Delivered after each step, so the newcomer's catch-up and the host's inputs keep moving
        // while the host plays.
        relay.deliver();
    }
}

TEST_F(RoomTest, ASiteJoiningTheGameAsItRunsTakesBackThePlayerThatLeftFirstOrWatches)
{
    Relay relay;
    RoomSite host, second, third, back, watcher;
    relay.join(host);
    relay.join(second);
    relay.join(third);
    relay.deliver();
    beginRoomGame(host);
    relay.deliver();
    // The watcher has not joined yet, so the loop runs to its 600-frame cap and the game gets well
    // under way.
    hostPlaysUntil(relay, host, watcher); // a while, everyone's input the first frames'
    // The third leaves before the second, so the player in slot 2 is the first left without a
    // site.
    relay.leave(2); // the third, then the second
    relay.leave(1);
    // A new site joining after these leaves gets id 4, not one of the ids that left.
    relay.join(back);
    relay.deliver();
    ASSERT_TRUE(back.late.seated);
    EXPECT_EQ(back.late.seat.slot, 2) << "the player that left first";
    // The new site takes the seat in place: the session's third entry now carries its relay id.
    EXPECT_EQ(host.session.sites[2].relayId, back.me);
    EXPECT_EQ(host.welcome.sites[2].relayId, back.me);
    hostPlaysUntil(relay, host, back);
    ASSERT_EQ(back.phase, RoomPlaying) << back.endReason;
    EXPECT_EQ(back.session.localSite, 2);
    // The newcomer begins at the frame of its seat, not at frame 0.
    EXPECT_EQ(back.session.shown, back.late.seat.frame);
    EXPECT_TRUE(back.session.sites[1].gone);

    // With the second's player left to take, the next comer takes it; then
    // four watch, and a fifth is turned away.
    RoomSite again;
    relay.join(again);
    relay.deliver();
    EXPECT_EQ(again.late.seat.slot, 1);
    // One more site than the room lets watch. Each joins and is delivered to before the next, so
    // the host answers them one at a time.
    RoomSite watchers[maxWatchers + 1];
    for (RoomSite& w : watchers) {
        relay.join(w);
        relay.deliver();
    }
    for (int i = 0; i < maxWatchers; ++i) {
        EXPECT_EQ(watchers[i].late.seat.slot, watchingSlot) << i;
        EXPECT_EQ(watchers[i].phase, RoomWaiting) << i;
    }
    // Once every player's seat is taken and maxWatchers sites watch, the next site is refused with
    // the room called full.
    EXPECT_EQ(watchers[maxWatchers].phase, RoomEnded);
    EXPECT_EQ(watchers[maxWatchers].endReason, "REFUSED: THE ROOM IS FULL");
}

TEST_F(RoomTest, TheHostRefusesWithAReasonTheGuestShows)
{
    struct Case {
        const char* name;
        uint64_t rulesId;
        bool begunFirst;
        const char* shown;
    } cases[] = {
        {"other rules", rulesBuildId() + 1, false, "REFUSED: ANOTHER BUILD OF THE RULES"},
    };
    // A fresh relay and pair of sites for each case, so no refusal carries over to the next.
    for (const Case& c : cases) {
        Relay relay;
        RoomSite host, guest;
        relay.join(host);
        if (c.begunFirst)
            beginRoomGame(host);
        // Added without join, so the guest gets no Joined event and the host gets no PeerJoined.
        // The test therefore sets the guest's phase, id and present list by hand.
        relay.sites.push_back(&guest);
        guest.phase = RoomWaiting;
        guest.me = 2;
        guest.present = {1, 2};
        HelloMessage hello{netplayProtocolVersion, c.rulesId, 1};
        // The Hello's rules id is this build's plus one, so the host sees another build of the
        // rules.
        encodeHello(hello, guest.outbox.emplace_back(RoomPost{everySite, {}}).bytes);
        relay.deliver();
        EXPECT_EQ(guest.phase, RoomEnded) << c.name;
        EXPECT_EQ(joinedLines(roomNotice(guest)), std::string(c.shown) + "|") << c.name;
        // The refused guest never enters the host's welcome list.
        EXPECT_EQ(host.welcome.siteCount, 1) << c.name;
    }
}

TEST_F(RoomTest, AHelloToARoomOfThreeIsRefusedAsFull)
{
    Relay relay;
    RoomSite host, second, third, fourth;
    relay.join(host);
    relay.join(second);
    relay.join(third);
    relay.deliver();
    ASSERT_EQ(host.welcome.siteCount, 3);
    // A fourth site's Hello: our relay lets no fourth site into a room, but the
    // host does not count on it.
    relay.sites.push_back(&fourth);
    fourth.phase = RoomWaiting;
    // Given id 4, with a present list of four, as if the relay had let it in.
    fourth.me = 4;
    fourth.present = {1, 2, 3, 4};
    encodeHello({netplayProtocolVersion, rulesBuildId(), 1}, fourth.outbox.emplace_back(RoomPost{everySite, {}}).bytes);
    relay.deliver();
    EXPECT_EQ(fourth.phase, RoomEnded);
    EXPECT_EQ(fourth.endReason, "REFUSED: THE ROOM IS FULL");
    // The welcome list keeps the three sites already admitted, in their order.
    EXPECT_EQ(host.welcome.siteCount, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(host.welcome.sites[i].relayId, i + 1);
    EXPECT_EQ(second.phase, RoomWaiting) << "the refusal is the fourth's alone";
    EXPECT_EQ(third.phase, RoomWaiting);
}

TEST_F(RoomTest, WhatEndsARoomIsSaid)
{
    // The connection closes: the relay is blamed only where it said why.
    struct Case {
        RoomPhase phase;
        uint16_t code;
        const char* reason;
        const char* shown;
        int status;
    } cases[] = {
        {RoomConnecting, 0, "cannot connect", "CANNOT REACH THE ROOM", exitNotJoined},
        {RoomConnecting, CloseNoSuchRoom, "no such room", "THERE IS NO ROOM WITH THAT CODE", exitNotJoined},
        {RoomConnecting, CloseRoomFull, "room full", "THE ROOM IS FULL", exitNotJoined},
        {RoomWaiting, 0, "connection closed", "LOST THE CONNECTION TO THE ROOM", exitLost},
        {RoomPlaying, 0, "connection closed", "LOST THE CONNECTION TO THE ROOM", exitLost},
        {RoomPlaying, CloseBadMessage, "too many messages", "THE RELAY CLOSED THE CONNECTION: too many messages",
         exitLost},
    };
    // Each case starts from a fresh site with only its phase set, and then the connection closes
    // with the given code and reason.
    for (const Case& c : cases) {
        RoomSite closed;
        closed.phase = c.phase;
        RelayEvent e;
        e.kind = RelayClosed;
        e.closeCode = c.code;
        e.closeReason = c.reason;
        noteRelayEvent(closed, e);
        EXPECT_EQ(closed.endReason, c.shown);
        // While connecting, the close means the site never joined; once waiting or playing, it
        // means the connection was lost.
        EXPECT_EQ(roomExitStatus(closed), c.status) << c.shown;
    }

    // Another site found the game out of sync: this one stops too, at that frame.
    Relay room;
    RoomSite a, b;
    room.join(a);
    room.join(b);
    room.deliver();
    beginRoomGame(a);
    room.deliver();
    ASSERT_EQ(b.phase, RoomPlaying);
    // Makes sure the only post the relay carries from a is the OutOfSync message.
    a.outbox.clear();
    // Says the game went out of sync at frame 90.
    encodeOutOfSync({90}, a.outbox.emplace_back(RoomPost{everySite, {}}).bytes);
    room.deliver();
    FrameDrawing drawing;
    // b is checked after its next advance: it ends at the frame that was named and exits with the
    // out-of-sync status.
    advanceRoom(b, drawing);
    EXPECT_EQ(b.phase, RoomEnded);
    EXPECT_EQ(b.endReason, "OUT OF SYNC AT FRAME 90");
    EXPECT_EQ(roomExitStatus(b), exitOutOfSync);
}

TEST_F(RoomTest, AHostThatLeavesTheRoomHandsHostingToTheNextSiteWhichTakesInTheOthers)
{
    Relay relay;
    RoomSite host, second, third;
    relay.join(host);
    relay.join(second);
    relay.join(third);
    relay.deliver();
    // The host leaves before any game has begun.
    relay.leave(0);
    EXPECT_EQ(second.phase, RoomWaiting);
    // Hosting passes to the next site in join order, which takes the others into its own welcome
    // list.
    EXPECT_TRUE(second.isHost);
    EXPECT_FALSE(third.isHost);
    ASSERT_EQ(second.welcome.siteCount, 2);
    EXPECT_EQ(second.welcome.sites[1].relayId, 3);
    beginRoomGame(second);
    relay.deliver();
    ASSERT_EQ(third.phase, RoomPlaying);
    EXPECT_EQ(third.session.siteCount, 2);
    // The game begun by the new host puts the new host first in the order of sites, with its id 2.
    EXPECT_EQ(third.session.sites[0].relayId, 2);
}

TEST_F(RoomTest, TheHostBeginsOnlyOnceEverySiteTheRoomShowsHasSaidHello)
{
    struct Case {
        const char* name;
        uint32_t helloAfterMs; // when the third site's Hello reaches the host; 0: never
        int siteCount;         // in the game that begins
        RoomPhase third;
    } cases[] = {
        {"late Hello", 1000, 3, RoomPlaying},
        {"no Hello", 0, 2, RoomEnded},
    };
    // Each case starts from a fresh relay and fresh sites.
    for (const Case& c : cases) {
        Relay relay;
        RoomSite host, second, third;
        relay.join(host);
        relay.join(second);
        relay.deliver();
        relay.join(third);
        std::vector<RoomPost> hello;
        // Holds the third site's Hello back, although the relay has already shown the third in the
        // room.
        hello.swap(third.outbox); // its Hello is on its way
        setRoomClock(host, 100);
        beginRoomGame(host);
        relay.deliver();
        // The host does not begin while a site in the room has not said Hello; it waits until its
        // own clock has run out the wait.
        EXPECT_EQ(host.phase, RoomWaiting) << c.name;
        EXPECT_EQ(second.phase, RoomWaiting) << c.name;
        // One ms short of the wait's end. If the held Hello goes in here, it is in time.
        setRoomClock(host, 100 + beginWaitMs - 1);
        if (c.helloAfterMs > 0) {
            third.outbox.swap(hello);
            relay.deliver();
        }
        // When the wait runs out, the host begins with the sites that have said Hello. With no
        // Hello from the third, the game has two sites and the third is refused.
        setRoomClock(host, 100 + beginWaitMs);
        relay.deliver();
        ASSERT_EQ(host.phase, RoomPlaying) << c.name;
        EXPECT_EQ(host.session.siteCount, c.siteCount) << c.name;
        EXPECT_EQ(second.phase, RoomPlaying) << c.name;
        EXPECT_EQ(third.phase, c.third) << c.name;
        if (c.third == RoomEnded) {
            EXPECT_EQ(third.endReason, "REFUSED: NO ANSWER IN TIME: THE GAME HAS BEGUN");
            EXPECT_EQ(roomExitStatus(third), exitNotJoined);
        }
    }
}

TEST_F(RoomTest, AGuestThatLeavesBeforeTheGameIsForgottenAndTheRestKeepTheirOrder)
{
    Relay relay;
    RoomSite host, second, third;
    relay.join(host);
    relay.join(second);
    relay.join(third);
    relay.deliver();
    relay.leave(1);
    // The site that left is dropped from the welcome list, and the third moves up to place 1 with
    // first player 1, so the players stay numbered without a gap.
    ASSERT_EQ(host.welcome.siteCount, 2);
    EXPECT_EQ(host.welcome.sites[1].relayId, 3);
    EXPECT_EQ(host.welcome.sites[1].firstPlayer, 1);
    beginRoomGame(host);
    relay.deliver();
    EXPECT_EQ(third.phase, RoomPlaying);
    EXPECT_EQ(third.session.siteCount, 2);
}

TEST_F(RoomTest, AnInactiveWindowSendsItsInputPaused)
{
    Relay relay;
    RoomSite host;
    // With wantedSites set to 1, the host's join alone starts the game.
    host.wantedSites = 1; // alone: the game begins at once
    relay.join(host);
    ASSERT_EQ(host.phase, RoomPlaying);
    FrameInput frame;
    frame.cursor = {320, 240};
    // The false tells the room the window is inactive, and the input goes out marked paused.
    addRoomInput(host, frame, false);
    const NetSite& me = host.session.sites[0];
    // (received - 1) modulo inputRing is the place of the newest input in the ring.
    EXPECT_EQ(me.inputs[(me.received - 1) % inputRing].flags, NetFlagPaused);
    FrameDrawing drawing;
    EXPECT_TRUE(advanceRoom(host, drawing));
    addRoomInput(host, frame, true);
    // me is a reference into the session, so here it reads the input just added while the window
    // is active again, with no paused flag.
    EXPECT_EQ(me.inputs[(me.received - 1) % inputRing].flags, 0);
}

} // namespace

namespace {

// Two sites through the stand-in relay, each with its own state of play
// swapped in while it runs: the host's Enter keys start a game, the other
// moves its mouse (player 2's controller) now one way and now the other.
struct SharedGame {
    Relay relay;
    RoomSite host, guest;
    GameState hostState, guestState;

    // Both sites join and the relay delivers their Hellos. With wantedSites 2, no test that uses
    // this begins a game by hand.
    SharedGame()
    {
        host.wantedSites = 2;
        relay.join(host);
        relay.join(guest);
        relay.deliver();
        // Both states start as copies of the global state, so the two sites step from the same
        // starting point.
        hostState = guestState = gameState;
    }

    void run(int ticks)
    {
        for (int t = 0; t < ticks; ++t) {
            // The host presses Return at ticks 20, 40 and 60, which takes its shared game from the
            // title into play.
            tick(host, hostState, t, {uint8_t(t == 20 || t == 40 || t == 60 ? KeyReturn : KeyNone)});
            // The guest's mouse sits 3 pixels right of centre for ticks 0 to 49, 3 left for ticks
            // 50 to 99, and so on.
            tick(guest, guestState, t, {}, (t / 50) % 2 == 0 ? 3 : -3);
            relay.deliver();
        }
    }

    // Swaps the site's own state into the global one, steps one frame, and swaps it back. The
    // first key in downUp is sent pressed and any later ones released; a KeyNone entry is skipped
    // but still counts its place.
    void tick(RoomSite& site, GameState& state, int t, std::initializer_list<uint8_t> downUp, int32_t mouseX = 0)
    {
        std::swap(gameState, state);
        restoreStateKeepingView(gameState);
        FrameInput frame;
        // Frames come 16 ms apart on the input clock.
        frame.now = uint32_t(t) * 16;
        frame.cursor = {320 + mouseX, 240};
        int k = 0;
        for (uint8_t key : downUp) {
            if (key != KeyNone)
                frame.keys[frame.keyCount++] = {uint8_t(k == 0 ? 1 : 0), key};
            ++k;
        }
        addRoomInput(site, frame, true);
        FrameDrawing drawing;
        advanceRoom(site, drawing);
        std::swap(gameState, state);
    }
};

} // namespace

TEST_F(RoomTest, ALoggedGameStepsAgainToTheSameHashesAndAChangedInputIsFound)
{
    SharedGame game;
    game.run(400);
    ASSERT_EQ(game.host.phase, RoomPlaying);
    // Most of the 400 frames have had every site's input confirmed, so the log has hashed frames
    // to check.
    ASSERT_GT(game.host.session.confirmed, 300u);
    ASSERT_EQ(game.hostState.menuLevel, MenuPlay) << "the host's keys started a game";
    for (RoomSite* site : {&game.host, &game.guest}) {
        RoomLogContents contents;
        std::string why;
        ASSERT_TRUE(readRoomLog(site->log.bytes, contents, why)) << why;
        EXPECT_GT(contents.hashes.size(), 8u);
        uint32_t frames = 0;
        // Replaying an unchanged log calls back once for each logged frame and returns -1, meaning
        // every hash matched.
        EXPECT_EQ(replayRoomLog(contents, [&](uint32_t, const FrameDrawing&) { ++frames; }), -1);
        EXPECT_EQ(frames, site->log.logged);

        // The other site's paddles a little elsewhere for a while, from frame 200.
        for (uint32_t f = 200; f < 200 + hashIntervalFrames; ++f) {
            PaddleControl& moved = contents.inputs[1][f].players[0];
            for (float* v : {&moved.xForZWalls, &moved.zForXWalls, &moved.yForXZWalls, &moved.xForYWalls, &moved.zForYWalls})
                *v = *v > 0.0f ? *v - 0.05f : *v + 0.05f;
        }
        // Now the replay returns a frame past 200, and no later than two hash intervals after it,
        // because the next hashed frame is where the change shows.
        const long differs = replayRoomLog(contents, [](uint32_t, const FrameDrawing&) {});
        EXPECT_GT(differs, 200);
        EXPECT_LE(differs, 200 + 2 * long(hashIntervalFrames));
    }
}

TEST_F(RoomTest, ALogThatIsNoLogOfTheseRulesOrCutShortIsRefused)
{
    SharedGame game;
    game.run(100);
    const std::vector<uint8_t>& bytes = game.host.log.bytes;
    std::vector<uint8_t> otherRules = bytes;
    // Flips one bit in byte 8, which the reader must refuse as a log of another build of the
    // rules.
    otherRules[8] ^= 1;
    // The log with its last 3 bytes dropped.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
    // Five bytes that are no log at all.
    std::vector<uint8_t> noLog = {'h', 'e', 'l', 'l', 'o'};
    struct Case {
        const std::vector<uint8_t>* bytes;
        const char* why;
    } cases[] = {{&otherRules, "a log of another build of the rules"}, {&cut, "cut short"}, {&noLog, "not a log of a shared game"}};
    for (const Case& c : cases) {
        RoomLogContents contents;
        std::string why;
        EXPECT_FALSE(readRoomLog(*c.bytes, contents, why));
        EXPECT_EQ(why, c.why);
    }
}

TEST_F(RoomTest, TheRoundTripIsTimedOnTheFramesClock)
{
    // Frames are 16 ms apart, so the 32 ms bound allows a round trip of up to two frames.
    SharedGame game; // a relay that delivers at once, frames 16 ms apart
    game.run(200);
    for (RoomSite* site : {&game.host, &game.guest}) {
        EXPECT_GE(site->roundTripMs, 0);
        EXPECT_LE(site->roundTripMs, 32) << "a trip within a frame or two";
        EXPECT_FALSE(roomRunsAhead(*site));
    }
}

TEST_F(RoomTest, KeysThatComeWhileTheSessionWaitsGoWithItsNextInput)
{
    Relay relay;
    RoomSite host;
    host.wantedSites = 1;
    relay.join(host);
    ASSERT_EQ(host.phase, RoomPlaying);
    FrameInput frame;
    frame.cursor = {320, 240};
    // The delay lets exactly one input go ahead of the session.
    addRoomInput(host, frame, true); // the one frame the delay lets it send ahead
    frame.keyCount = 1;
    frame.keys[0] = {1, KeyReturn};
    // The session takes no more input now, so the Return must be kept until the next input goes
    // out.
    addRoomInput(host, frame, true); // taken while the session takes no more input
    const NetSite& me = host.session.sites[0];
    const uint32_t before = me.received;
    FrameDrawing drawing;
    // Stepping a frame frees the session to take input again.
    ASSERT_TRUE(advanceRoom(host, drawing));
    frame.keyCount = 0;
    addRoomInput(host, frame, true);
    // One new input is sent, and it carries the Return that was kept.
    ASSERT_EQ(me.received, before + 1);
    // before modulo inputRing is the ring slot the new input was written to.
    const NetFrameInput& sent = me.inputs[before % inputRing];
    ASSERT_EQ(sent.keyCount, 1) << "the Return pressed while waiting";
    EXPECT_EQ(sent.keys[0].key, KeyReturn);
}

TEST_F(RoomTest, OnlyTheHostsMenuKeysGoToTheSharedGameAPadsButtonsAsTheKeys)
{
    SharedGame game;
    struct Case {
        uint8_t key;
        uint8_t sent; // by the host; KeyNone: nothing
    } cases[] = {{KeyReturn, KeyReturn}, {KeyPadAccept, KeyReturn}, {KeyPadCancel, KeyEscape},
                 {KeyPadUp, KeyUp},      {KeyPadDown, KeyDown},     {KeyLeft, KeyNone}, {Key2, KeyNone}};
    // Both sites are put in the main menu, where the host's Escape belongs to the shared menu and
    // does not end the room.
    game.hostState.menuLevel = game.guestState.menuLevel = MenuMain; // where the host's Escape is the menu's
    uint32_t t = 0;
    for (const Case& c : cases) {
        for (RoomSite* site : {&game.host, &game.guest}) {
            if (site == &game.guest && c.sent == KeyEscape)
                continue; // a guest's Escape leaves (below)
            GameState& state = site == &game.host ? game.hostState : game.guestState;
            std::swap(gameState, state);
            restoreStateKeepingView(gameState);
            FrameInput frame;
            frame.now = t * 16;
            frame.cursor = {320, 240};
            frame.keyCount = 1;
            frame.keys[0] = {1, c.key};
            // Looked up before the input is added, so received can be compared before and after.
            NetSite& me = site->session.sites[site->session.localSite];
            const uint32_t before = me.received;
            addRoomInput(*site, frame, true);
            ASSERT_EQ(me.received, before + 1);
            const NetFrameInput& sent = me.inputs[before % inputRing];
            // Only the host sends menu keys, and only those that map to one: a pad's accept and
            // cancel become Return and Escape, while Left and 2 are not sent.
            const bool expected = site == &game.host && c.sent != KeyNone;
            ASSERT_EQ(sent.keyCount, expected ? 1 : 0) << int(c.key);
            if (expected) {
                EXPECT_EQ(sent.keys[0].key, c.sent);
            }
            FrameDrawing drawing;
            advanceRoom(*site, drawing);
            std::swap(gameState, state);
            // Delivered after each site's frame, so the other site hears it before its own turn.
            game.relay.deliver();
        }
        ++t;
    }
}

TEST_F(RoomTest, EscapeLeavesWhereverTheSharedGameHasNoUseForIt)
{
    struct Case {
        bool host;
        int8_t level;
        bool leaves; // else the host's Escape goes to the shared menu
    } cases[] = {
        {true, MenuIntro, true},  {true, MenuGoodbye, true}, {true, MenuPlay, false}, {true, MenuMain, false},
        {false, MenuIntro, true}, {false, MenuPlay, true},   {false, MenuMain, true}, {false, MenuGoodbye, true},
    };
    // A fresh two-site game for each case, so no Escape that ended a room carries over to the next
    // case.
    for (const Case& c : cases) {
        SharedGame game;
        RoomSite& site = c.host ? game.host : game.guest;
        GameState& state = c.host ? game.hostState : game.guestState;
        state.menuLevel = c.level;
        // Unlike tick(), this swap does no restore; only the Escape's handling is under test.
        std::swap(gameState, state);
        FrameInput frame;
        frame.cursor = {320, 240};
        frame.keyCount = 1;
        frame.keys[0] = {1, KeyEscape};
        NetSite& me = site.session.sites[site.session.localSite];
        const uint32_t before = me.received;
        addRoomInput(site, frame, true);
        std::swap(gameState, state);
        // The host leaves on Escape only at the intro or the goodbye; a guest leaves wherever it
        // is.
        EXPECT_EQ(site.phase, c.leaves ? RoomEnded : RoomPlaying) << c.host << int(c.level);
        if (c.leaves) {
            EXPECT_EQ(roomExitStatus(site), exitLeft);
        } else {
            // Where the host stays, its Escape goes out as its next input.
            ASSERT_EQ(me.received, before + 1);
            EXPECT_EQ(me.inputs[before % inputRing].keyCount, 1);
        }
    }
}

TEST_F(RoomTest, WhenTheHostLeavesTheGameTheNextSiteWorksTheMenuFromThatFrameOnEverySite)
{
    // Three sites; the host's Enter skips the title, then it leaves; the
    // second's Enter then opens the menu on both sites left, at the same frame.
    Relay relay;
    RoomSite sites[3];
    GameState states[3];
    // With three sites wanted, the Hellos start the game with no begin by hand.
    sites[0].wantedSites = 3;
    for (RoomSite& s : sites)
        relay.join(s);
    relay.deliver();
    for (GameState& g : states)
        g = gameState;
    // Each site's frame runs on its own state swapped into the global one, as in SharedGame::tick.
    auto tick = [&](int i, int t, uint8_t key) {
        std::swap(gameState, states[i]);
        restoreStateKeepingView(gameState);
        FrameInput frame;
        frame.now = uint32_t(t) * 16;
        frame.cursor = {320, 240};
        if (key != KeyNone)
            frame.keys[frame.keyCount++] = {1, key};
        addRoomInput(sites[i], frame, true);
        FrameDrawing drawing;
        advanceRoom(sites[i], drawing);
        std::swap(gameState, states[i]);
    };
    for (int t = 0; t < 70; ++t) {
        for (int i = 0; i < 3; ++i)
            tick(i, t, i == 0 && t == 20 ? KeyReturn : KeyNone);
        relay.deliver();
    }
    ASSERT_EQ(states[1].menuLevel, MenuPlay);
    // The host leaves while the game is running, not before it.
    relay.leave(0);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(sites[i].phase, RoomPlaying);
        // Hosting falls to the second site alone.
        EXPECT_EQ(roomHostsNow(sites[i]), i == 1);
        // The notice is shown at 1000 ms on the room clock and is gone by 5000.
        setRoomClock(sites[i], 1000);
        EXPECT_EQ(joinedLines(roomNotice(sites[i])), "PLAYER 1 - GREEN LEFT:|THE COMPUTER PLAYS FOR IT NOW|");
        setRoomClock(sites[i], 5000);
        EXPECT_EQ(joinedLines(roomNotice(sites[i])), "");
    }
    for (int t = 70; t < 120; ++t) {
        for (int i = 1; i < 3; ++i)
            tick(i, t, i == 1 && t == 80 ? KeyReturn : i == 2 && t == 90 ? KeyDown : KeyNone);
        relay.deliver();
    }
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(states[i].menuLevel, MenuMain) << i;
        EXPECT_EQ(states[i].menuCursor, 0u) << "the third's Down is no menu key";
        // Both sites left end in the same shared state, so the menu opened at the same frame on
        // each.
        EXPECT_EQ(hashSharedState(states[i]), hashSharedState(states[1]));
    }
}

TEST_F(RoomTest, ASiteGoneQuietIsNamedWithHowLongAfterHalfASecond)
{
    SharedGame game;
    game.run(10);
    // Both clocks jump to 10000 ms, so the next tick's inputs are stamped at that time.
    for (RoomSite* s : {&game.host, &game.guest})
        setRoomClock(*s, 10000);
    game.run(1);
    // The guest has heard nothing since; it waits for the host's next input.
    std::swap(gameState, game.guestState);
    FrameDrawing drawing;
    while (advanceRoom(game.guest, drawing)) {
    }
    std::swap(gameState, game.guestState);
    struct Case {
        uint32_t at;
        const char* shown;
    } cases[] = {{10400, ""}, {10600, "WAITING 1 S FOR|PLAYER 1 - GREEN|"}, {13100, "WAITING 3 S FOR|PLAYER 1 - GREEN|"}};
    for (const Case& c : cases) {
        setRoomClock(game.guest, c.at);
        EXPECT_EQ(joinedLines(roomNotice(game.guest)), c.shown);
    }
    for (RoomSite* s : {&game.host, &game.guest})
        setRoomClock(*s, 13200);
    // With the host's input in, the waiting notice clears.
    game.run(1); // the host's input comes
    EXPECT_EQ(joinedLines(roomNotice(game.guest)), "");
}

TEST_F(RoomTest, InputsThatComeBeforeAGuestsWelcomeAreKeptForIt)
{
    // The third's Welcome is late (the host's messages to it keep their
    // order, as the relay keeps them): meanwhile the second runs ahead on
    // guesses as far as the window lets it, and its Inputs, which carry only
    // the newest frames, reach the third before the third plays. The third
    // must take them once it does, else it finds a gap and drops the second
    // alone, and every site is out of sync at the first hashed frame.
    Relay relay;
    RoomSite sites[3];
    GameState states[3];
    relay.join(sites[0]);
    relay.join(sites[1]);
    relay.deliver(); // the second's Hello went before the third came
    relay.join(sites[2]);
    relay.deliver();
    for (GameState& g : states)
        g = gameState;
    beginRoomGame(sites[0]);
    std::vector<RoomPost> late;
    // The host's post to the third, its Welcome, is taken out and held back.
    std::erase_if(sites[0].outbox, [&late](const RoomPost& p) {
        if (p.target == 3)
            late.push_back(p);
        return p.target == 3;
    });
    ASSERT_EQ(late.size(), 1u);
    auto tick = [&](int i, int t) {
        std::swap(gameState, states[i]);
        restoreStateKeepingView(gameState);
        FrameInput frame;
        frame.now = uint32_t(t) * 16;
        // The second's cursor keeps moving, 3 pixels times t modulo 7, so its inputs differ from
        // frame to frame.
        frame.cursor = {320 + (i == 1 ? 3 * (t % 7) : 0), 240};
        if (i == 0 && t == 20)
            frame.keys[frame.keyCount++] = {1, KeyReturn};
        addRoomInput(sites[i], frame, true);
        FrameDrawing drawing;
        advanceRoom(sites[i], drawing);
        std::swap(gameState, states[i]);
    };
    // The host's outbox is routed by hand. Everything for the third joins the held posts in order,
    // and broadcasts go to the second alone.
    for (int t = 0; t < 2 * int(rollbackWindow); ++t) {
        for (int i = 0; i < 3; ++i)
            tick(i, t);
        std::vector<RoomPost> posts;
        posts.swap(sites[0].outbox);
        for (const RoomPost& p : posts) {
            if (p.target == everySite || p.target == 3)
                late.push_back({3, p.bytes});
            if (p.target == everySite || p.target == 2)
                sites[0].outbox.push_back({2, p.bytes});
        }
        relay.deliver();
    }
    ASSERT_EQ(sites[2].phase, RoomWaiting);
    // By now the second's newest Inputs no longer reach back to its first frames, so the third can
    // fill those frames only from what it kept.
    ASSERT_GT(sites[1].session.sites[1].received, uint32_t(maxInputFrames) + sites[1].session.inputDelay)
        << "the second's Inputs no longer reach back to its first frames";
    // The held posts go first, in the order they were posted, so the Welcome reaches the third
    // before the host's later messages.
    sites[0].outbox.insert(sites[0].outbox.begin(), late.begin(), late.end());
    relay.deliver();
    // Runs on to three hash intervals, so that hashes from every site meet at least twice.
    for (int t = 2 * int(rollbackWindow); t < 3 * int(hashIntervalFrames); ++t) {
        for (int i = 0; i < 3; ++i)
            tick(i, t);
        relay.deliver();
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(sites[i].phase, RoomPlaying) << sites[i].endReason;
        for (int j = 0; j < 3; ++j)
            EXPECT_FALSE(sites[i].session.sites[j].gone) << "site " << i << " dropped site " << j;
        // More than two hash intervals confirmed means two hashed frames have been compared with
        // no site found out of sync.
        EXPECT_GT(sites[i].session.confirmed, 2 * hashIntervalFrames) << "two hashes met on " << i;
    }
}
