// Sites sharing a game through a simulated network in one process: each site
// has its own state of play, swapped in while it runs. Inputs arrive late and
// out of step with the frames; every site must still step the same game.
#include <deque>
#include <random>
#include <utility>

#include <gtest/gtest.h>

#include "netplay/room_log.h"
#include "netplay/session.h"

namespace {

// A message between two sites: due is the room tick at which it may be delivered, and isHash says
// whether hash or input is the part that counts.
struct Packet {
    int due;  // the tick it arrives at
    int from; // site index
    int to;
    bool isHash;
    InputMessage input;
    HashMessage hash;
};

// Delays every packet by delay plus up to jitter ticks, yet never lets a packet overtake an
// earlier one on the same sender-to-receiver pair.
struct Network {
    int delay = 0;  // ticks, one way
    int jitter = 0; // ticks added at random, keeping each sender's order
    std::mt19937 random{7};
    std::deque<Packet> inFlight;
    // The due tick of the last packet sent on each pair, indexed by sender, then receiver.
    int lastDue[maxNetSites][maxNetSites]{};

    void send(Packet p, int tick)
    {
        // random() % (jitter + 1) spans 0..jitter, so jitter 2 adds 0, 1 or 2 ticks.
        const int extra = jitter > 0 ? int(random() % unsigned(jitter + 1)) : 0;
        // Sent at tick 10 with delay 3 and no extra, a packet is due at 13; if the pair's previous
        // packet is due at 15, this one waits until 15, so each pair is delivered in send order.
        p.due = std::max(tick + delay + extra, lastDue[p.from][p.to]); // one connection keeps its order
        lastDue[p.from][p.to] = p.due;
        inFlight.push_back(p);
    }
};

// A site that has left is skipped by runTick, and no packets are sent to it.
struct Site {
    NetSession session;
    GameState state;
    bool left = false;
};

// Sites are indexed from 0 but numbered index + 1 in messages; site i's first player is player i.
struct Room {
    int count;
    Site sites[maxNetSites];
    Network net;
    WelcomeMessage welcome;
    int tick = 0;

    // Every site starts from the same welcome. Each keeps the gameState that startSession left,
    // and only site 1 is told to wait, and only when waitOnSite1 is set.
    Room(int siteCount, bool waitOnSite1 = false) : count(siteCount)
    {
        welcome.inputDelay = 2;
        welcome.siteCount = uint8_t(siteCount);
        for (int i = 0; i < siteCount; ++i)
            welcome.sites[i] = {uint16_t(i + 1), uint8_t(i), 1};
        for (int i = 0; i < siteCount; ++i) {
            startSession(sites[i].session, welcome, uint16_t(i + 1), waitOnSite1 && i == 1);
            sites[i].state = gameState;
        }
    }

    // The host's menu keys at a few frames (into play, the main menu, START),
    // and every site's paddle wandering on its own path.
    // Frames [awayFrom, awayTo) of awaySite go out paused.
    int awaySite = -1;
    uint32_t awayFrom = 0, awayTo = 0;

    // Depends only on site and frame, so asking twice for a frame gives the same input. For site 0
    // at frame 0, t is 0 and v is -0.7/3, about -0.233.
    NetFrameInput inputOf(int site, uint32_t frame) const
    {
        NetFrameInput in{};
        if (site == awaySite && frame >= awayFrom && frame < awayTo)
            in.flags = NetFlagPaused;
        in.playerCount = 1;
        // Return at frames 20, 40 and 60 from the host moves the menu on; the first test checks it
        // left MenuIntro.
        if (site == 0 && (frame == 20 || frame == 40 || frame == 60))
            in.keys[in.keyCount++] = {1, KeyReturn};
        const float t = float(frame % 997) / 997.0f;
        const float v = 0.7f * (2.0f * t - 1.0f) * float(site + 1) / 3.0f;
        in.players[0] = {v, -v, 0.5f * v, v, -0.5f * v};
        return in;
    }

    int lateStart[maxNetSites]{}; // ticks a site's clock starts after the others'
    bool easing = false;          // sites that run ahead let a tick pass
    // The sum of framesAhead over every tick a site's clock runs, including ticks that easing then
    // skips.
    uint64_t aheadSum[maxNetSites]{};

    // Each site runs in index order: swap its state into the global gameState, deliver due
    // packets, add its next local input, advance, send its input and new hashes to every site
    // still present, swap back. Delivery comes before advancing so that step can use what arrived.
    void runTick()
    {
        for (int i = 0; i < count; ++i) {
            Site& site = sites[i];
            if (site.left || tick < lateStart[i])
                continue;
            aheadSum[i] += framesAhead(site.session);
            // When runsAhead reports the site ahead, with twice the one-way delay as its bound,
            // the site sits out every fourth tick.
            if (easing && runsAhead(site.session, uint32_t(2 * net.delay)) && tick % 4 == 0)
                continue;
            // Session calls work on the global gameState, so this site's copy is swapped in here
            // and back out at the end of its turn.
            std::swap(gameState, site.state);
            restoreStateKeepingView(gameState); // the menu lines' digits are one per process
            // erase returns the next iterator; packets for other sites or not yet due stay in the
            // deque, in send order.
            for (auto p = net.inFlight.begin(); p != net.inFlight.end();) {
                if (p->to == i && p->due <= tick) {
                    if (p->isHash)
                        receiveHash(site.session, p->hash);
                    else
                        EXPECT_TRUE(receiveInput(site.session, uint16_t(p->from + 1), p->input));
                    p = net.inFlight.erase(p);
                } else {
                    ++p;
                }
            }
            // Keyed by the session's count of this site's own frames, so each tick supplies the
            // next frame in turn.
            addLocalInput(site.session, inputOf(i, site.session.sites[i].received));
            FrameDrawing drawing;
            advanceSession(site.session, drawing);
            for (int j = 0; j < count; ++j) {
                if (j == i || sites[j].left)
                    continue;
                // One packet per receiver, so each pair gets its own delay, jitter and order.
                Packet p{0, i, j, false, localInputMessage(site.session), {}};
                net.send(p, tick);
            }
            for (const HashMessage& h : takeNewHashes(site.session))
                for (int j = 0; j < count; ++j)
                    if (j != i && !sites[j].left)
                        net.send({0, i, j, true, {}, h}, tick);
            std::swap(gameState, site.state);
        }
        ++tick;
    }
};

// Resets the global game state and menu captions after each test so nothing carries into the next.
class NetSessionTest : public ::testing::Test {
protected:
    void SetUp() override { resetRunControl(); }
    void TearDown() override
    {
        resetGameState(gameState);
        resetMenuCaptions();
    }
};

// Each case runs 3000 ticks; every site must never be out of sync, never roll back further than
// rollbackWindow, and confirm more than 2000 frames.
TEST_F(NetSessionTest, SitesStepTheSameGameWhateverTheDelay)
{
    struct Case {
        int sites;
        int delay;
        int jitter;
        bool waitOnSite1;
    } cases[] = {{2, 0, 0, false}, {2, 3, 0, false}, {3, 3, 2, false}, {3, 6, 3, false}, {3, 3, 2, true}};
    for (const Case& c : cases) {
        Room room(c.sites, c.waitOnSite1);
        room.net.delay = c.delay;
        room.net.jitter = c.jitter;
        for (int t = 0; t < 3000; ++t)
            room.runTick();
        uint32_t shownEverywhere = UINT32_MAX;
        uint64_t rollbacks = 0;
        for (int i = 0; i < c.sites; ++i) {
            const NetSession& s = room.sites[i].session;
            EXPECT_EQ(s.outOfSyncAt, -1) << "site " << i << " delay " << c.delay;
            EXPECT_LE(s.longestRollback, rollbackWindow);
            shownEverywhere = std::min(shownEverywhere, s.confirmed);
            rollbacks += s.rollbacks;
        }
        EXPECT_GT(shownEverywhere, 2000u) << "the game moved on, delay " << c.delay;
        // Rollbacks are required only when packets are delayed and no site waits on site 1.
        if (c.delay > 0 && !c.waitOnSite1) {
            EXPECT_GT(rollbacks, 0u) << "late inputs were guessed and corrected, delay " << c.delay;
        }
        EXPECT_NE(room.sites[0].state.menuLevel, MenuIntro) << "the host's keys reached the game";
    }
}

// After 200 ticks site 1's state is nudged; since hashes come once per hashIntervalFrames, site 0
// must find it within two intervals of frame 200.
TEST_F(NetSessionTest, ASiteGoingAnotherWayIsFoundOutOfSync)
{
    Room room(2);
    room.net.delay = 2;
    for (int t = 0; t < 200; ++t)
        room.runTick();
    room.sites[1].state.ballPosition.x += 1e-6f; // a nudge no score would show
    for (int t = 0; t < 200; ++t)
        room.runTick();
    EXPECT_GE(room.sites[0].session.outOfSyncAt, 200);
    EXPECT_GE(room.sites[1].session.outOfSyncAt, 200);
    EXPECT_LE(room.sites[0].session.outOfSyncAt, 200 + 2 * long(hashIntervalFrames));
}

// siteLeft is given site number 3, which is index 2; its player, player 2, must then be steered by
// the computer on both sites that stay.
TEST_F(NetSessionTest, ASiteThatLeavesHandsItsPaddlesToTheComputer)
{
    Room room(3);
    room.net.delay = 2;
    for (int t = 0; t < 300; ++t)
        room.runTick();
    room.sites[2].left = true;
    for (int i = 0; i < 2; ++i)
        siteLeft(room.sites[i].session, 3);
    for (int t = 0; t < 600; ++t)
        room.runTick();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(room.sites[i].session.outOfSyncAt, -1);
        EXPECT_GT(room.sites[i].session.confirmed, 800u) << "the others play on";
        EXPECT_EQ(room.sites[i].state.playerControl[2], ControllerComputer);
    }
}

TEST_F(NetSessionTest, ASiteWhoseClockStartedEarlyEasesBackInStep)
{
    // Site 0 starts 5 ticks before site 1, as a host does that begins the
    // game a trip before the Welcome arrives: without easing it guesses
    // about 5 frames more than site 1 the whole game; with it the two meet.
    double gap[2]{};
    for (int easing = 0; easing < 2; ++easing) {
        Room room(2);
        room.net.delay = 3;
        room.lateStart[1] = 5;
        room.easing = easing == 1;
        for (int t = 0; t < 600; ++t) // the first part: the clocks find each other
            room.runTick();
        // Sums restart after the warm-up so only the settled part is measured.
        room.aheadSum[0] = room.aheadSum[1] = 0;
        for (int t = 0; t < 1200; ++t)
            room.runTick();
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(room.sites[i].session.outOfSyncAt, -1);
        // The mean framesAhead of site 0 less that of site 1 over the 1200 measured ticks.
        gap[easing] = double(room.aheadSum[0]) / 1200.0 - double(room.aheadSum[1]) / 1200.0;
    }
    EXPECT_GT(gap[0], 4.0) << "without easing the early site keeps guessing more";
    EXPECT_LT(gap[1], 2.5) << "with easing the sites guess about alike";
}

// Site 1's frames 400 to 519, 120 in all, go out paused. The host's ball must stand still between
// confirmed frames 430 and 500, move again by 600, and those 120 frames must not count as steps.
TEST_F(NetSessionTest, ASiteAwayHoldsTheGameAndItsClockOnEverySite)
{
    Room room(2);
    room.net.delay = 3;
    room.awaySite = 1;
    room.awayFrom = 400;
    room.awayTo = 520;
    // Where the host's ball is once it has confirmed frame 430, 500 and 600.
    const uint32_t looks[3] = {430, 500, 600};
    Vector3 ball[3]{};
    int heldBy[3]{};
    for (int t = 0; t < 900; ++t) {
        room.runTick();
        // confirmed can hold one value over several ticks; the last such tick's ball and heldBy
        // are kept.
        for (int k = 0; k < 3; ++k)
            if (room.sites[0].session.confirmed == looks[k]) {
                ball[k] = room.sites[0].state.ballPosition;
                heldBy[k] = room.sites[0].session.heldBy;
            }
    }
    EXPECT_EQ(heldBy[0], 1) << "the site away is named";
    EXPECT_EQ(ball[0].x, ball[1].x);
    EXPECT_EQ(ball[0].y, ball[1].y);
    EXPECT_EQ(ball[0].z, ball[1].z);
    EXPECT_NE(ball[1].x, ball[2].x) << "the ball moves again once the site is back";
    for (int i = 0; i < 2; ++i) {
        const NetSession& s = room.sites[i].session;
        EXPECT_EQ(s.outOfSyncAt, -1) << "site " << i;
        EXPECT_EQ(s.steps, s.shown - 120) << "the held frames did not count on site " << i;
        EXPECT_EQ(s.heldBy, -1);
    }
}

TEST_F(NetSessionTest, AStepAgainKeepsTheViewThisSiteChose)
{
    Room room(2);
    room.net.delay = 3; // every tick steps again what was stepped on a guess
    for (int t = 0; t < 100; ++t)
        room.runTick();
    Site& guest = room.sites[1];
    // setViewMode works on the global gameState, so only the guest's state is changed, outside its
    // session.
    std::swap(gameState, guest.state);
    setViewMode(3);
    std::swap(gameState, guest.state);
    const NetSession& s = guest.session;
    // Saved states sit in a ring of rollbackWindow + 1 slots indexed by frame modulo its size.
    ASSERT_EQ(s.saved[(s.shown - 1) % (rollbackWindow + 1)].viewMode, 0) << "what it steps again from is older";
    const uint64_t rollbacks = s.rollbacks;
    for (int t = 0; t < 10; ++t) {
        room.runTick();
        ASSERT_GT(s.rollbacks, rollbacks);
        EXPECT_EQ(guest.state.viewMode, 3);
        EXPECT_EQ(guest.state.cameraDistanceTarget, 1.0f);
        EXPECT_EQ(guest.state.cameraFocusTarget.z, -1.0f);
    }
    EXPECT_EQ(room.sites[0].state.viewMode, 0) << "the host's view is its own";
    EXPECT_EQ(s.outOfSyncAt, -1);
}

// Three sites, of which one leaves at tick 150: the others hear of it each
// once every message it sent has reached them, as the relay tells them. Of
// every confirmed frame each site notes the state before it, and keeps a log.
struct GameWithALeave {
    static constexpr int leaveAt = 150;
    Room room{3};
    int leaver;
    // Read from the leaver's own session at the tick it leaves.
    uint32_t framesSent = 0; // by the leaver: its last input's frame + 1
    bool heard[maxNetSites]{};
    std::vector<uint64_t> hashBefore[maxNetSites];   // by frame
    std::vector<uint8_t> controlBefore[maxNetSites]; // the leaver's player's controller, by frame
    RoomLog logs[maxNetSites];
    uint32_t hashesLogged[maxNetSites]{}; // frames below this have their hash in the log

    // Each site's log starts from the shared welcome, with toSite set to that site's own number.
    GameWithALeave(int leavingSite, int delay, int jitter) : leaver(leavingSite)
    {
        room.net.delay = delay;
        room.net.jitter = jitter;
        for (int i = 0; i < 3; ++i) {
            WelcomeMessage mine = room.welcome;
            mine.toSite = uint16_t(i + 1);
            startRoomLog(logs[i], mine);
        }
    }

    bool staying(int i) const { return i != leaver; }

    void run(int ticks)
    {
        for (int t = 0; t < ticks; ++t) {
            // Marked left before that tick runs, so the leaver sends nothing further.
            if (room.tick == leaveAt) {
                room.sites[leaver].left = true;
                framesSent = room.sites[leaver].session.sites[leaver].received;
            }
            // A staying site is told of the leave only once no packet from the leaver to it is
            // still in flight, so it holds every input the leaver sent.
            for (int i = 0; i < 3; ++i)
                if (staying(i) && room.sites[leaver].left && !heard[i] &&
                    std::none_of(room.net.inFlight.begin(), room.net.inFlight.end(),
                                 [&](const Packet& p) { return p.from == leaver && p.to == i; })) {
                    siteLeft(room.sites[i].session, uint16_t(leaver + 1));
                    heard[i] = true;
                }
            room.runTick();
            for (int i = 0; i < 3; ++i)
                if (staying(i))
                    note(i);
        }
    }

    // For each newly confirmed frame f, records the hash of the state before f: the live state
    // when f is the shown frame, else its ring slot, which is still intact only while shown is
    // less than f + rollbackWindow + 1. Then logs confirmed frames, and any own hash not yet
    // logged, once each.
    void note(int i)
    {
        const NetSession& s = room.sites[i].session;
        for (uint32_t f = uint32_t(hashBefore[i].size()); f <= s.confirmed; ++f) {
            ASSERT_LT(s.shown, f + rollbackWindow + 1) << "the state before frame " << f << " is kept";
            const GameState& state = f == s.shown ? room.sites[i].state : s.saved[f % (rollbackWindow + 1)];
            hashBefore[i].push_back(hashSharedState(state));
            controlBefore[i].push_back(state.playerControl[room.welcome.sites[leaver].firstPlayer]);
        }
        logConfirmedFrames(logs[i], s);
        for (const NetSession::FrameHash& h : s.ownHashes)
            if (h.frame >= hashesLogged[i]) {
                logHash(logs[i], {h.frame, h.hash});
                hashesLogged[i] = h.frame + 1;
            }
    }
};

TEST_F(NetSessionTest, ALeavingSitesPlayerIsTheComputersFromTheFrameAfterItsLastInputOnEverySite)
{
    struct Case {
        int leaver;
        int delay;
        int jitter;
    } cases[] = {{1, 3, 2}, {2, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("site " + std::to_string(c.leaver) + " leaves");
        GameWithALeave game(c.leaver, c.delay, c.jitter);
        game.run(300);
        // With framesSent 160, last is 159: the state before frame 160 still has the leaver's
        // controller, and the state before frame 161, after frame 160 was stepped, has the
        // computer's.
        const uint32_t last = game.framesSent - 1;
        for (int i = 0; i < 3; ++i) {
            if (!game.staying(i))
                continue;
            SCOPED_TRACE("on site " + std::to_string(i));
            ASSERT_TRUE(game.heard[i]);
            ASSERT_GT(game.controlBefore[i].size(), size_t(last) + 2);
            EXPECT_NE(game.controlBefore[i][last + 1], ControllerComputer) << "its last input steered";
            EXPECT_EQ(game.controlBefore[i][last + 2], ControllerComputer) << "the next frame the computer did";
            EXPECT_EQ(game.room.sites[i].session.outOfSyncAt, -1);
        }
        const std::vector<uint64_t>& host = game.hashBefore[0];
        // With sites 0, 1, 2 and the host staying, 3 - leaver is the other site that stays: leaver
        // 1 gives 2, leaver 2 gives 1.
        const std::vector<uint64_t>& other = game.hashBefore[3 - c.leaver];
        for (size_t f = 0; f < std::min(host.size(), other.size()); ++f)
            ASSERT_EQ(host[f], other[f]) << "the sites that stayed step the same game, before frame " << f;
    }
}

TEST_F(NetSessionTest, TheLogOfAGameASiteLeftStepsTheSameGameAgain)
{
    GameWithALeave game(1, 3, 2);
    game.run(300);
    for (int i : {0, 2}) {
        SCOPED_TRACE("the log of site " + std::to_string(i));
        RoomLogContents contents;
        std::string why;
        // The log's bytes are parsed back; on failure why holds the reason.
        ASSERT_TRUE(readRoomLog(game.logs[i].bytes, contents, why)) << why;
        EXPECT_EQ(contents.goneFrom[1], long(game.framesSent));
        EXPECT_EQ(contents.inputs[1].size(), game.framesSent);
        EXPECT_GT(contents.hashes.size(), 5u);
        std::vector<uint64_t> replayed; // after each frame: the state before the next
        // Replay must return -1, and each frame's callback records the hash of the state after it.
        EXPECT_EQ(replayRoomLog(contents, [&](uint32_t, const FrameDrawing&) {
                      replayed.push_back(hashSharedState(gameState));
                  }),
                  -1);
        ASSERT_EQ(replayed.size(), game.logs[i].logged);
        ASSERT_GT(game.logs[i].logged, uint32_t(GameWithALeave::leaveAt) + 100);
        // The hash after frame f is the state before frame f + 1, hence the shift by one.
        for (size_t f = 0; f < replayed.size(); ++f)
            ASSERT_EQ(replayed[f], game.hashBefore[i][f + 1]) << "after frame " << f;
    }
}

} // namespace
