// What a session takes of what its peers send has bounds: input frames no
// further ahead than it can hold, and hashes only of frames it can still
// check, however many a faulty or hostile peer sends.
#include <deque>
#include <utility>

#include <gtest/gtest.h>

#include "netplay/session.h"

namespace {

WelcomeMessage twoSites()
{
    WelcomeMessage welcome;
    welcome.inputDelay = 2;
    welcome.siteCount = 2;
    welcome.sites[0] = {1, 0, 1};
    welcome.sites[1] = {2, 1, 1};
    return welcome;
}

NetFrameInput inputOf(int site, uint32_t frame)
{
    NetFrameInput in{};
    in.playerCount = 1;
    const float v = 0.7f * (2.0f * float(frame % 997) / 997.0f - 1.0f) * float(site + 1) / 3.0f;
    in.players[0] = {v, -v, 0.5f * v, v, -0.5f * v};
    return in;
}

// Frames [first, first + count) of a site, as one Input message.
InputMessage framesOf(int site, uint32_t first, uint32_t count)
{
    InputMessage message;
    message.firstFrame = first;
    message.frameCount = uint8_t(count);
    for (uint32_t k = 0; k < count; ++k)
        message.frames[k] = inputOf(site, first + k);
    return message;
}

// Two sites, each with its own state of play swapped in while it runs, whose
// messages arrive delayTicks later; floodPerTick hashes of far-future frames
// go from site 1 to site 0 every tick.
struct TwoSites {
    struct Site {
        NetSession session;
        GameState state;
    };
    struct Packet {
        int due;
        int to;
        bool isHash;
        InputMessage input;
        HashMessage hash;
    };
    Site sites[2];
    std::deque<Packet> inFlight;
    int tick = 0;
    int delayTicks = 3;
    int floodPerTick = 0;
    uint32_t farFrame = (1u << 30) / hashIntervalFrames * hashIntervalFrames;

    TwoSites()
    {
        for (int i = 0; i < 2; ++i) {
            startSession(sites[i].session, twoSites(), uint16_t(i + 1), false);
            sites[i].state = gameState;
        }
    }

    void run(int ticks)
    {
        for (int t = 0; t < ticks; ++t, ++tick)
            for (int i = 0; i < 2; ++i)
                runSite(i);
    }

    void runSite(int i)
    {
        Site& site = sites[i];
        std::swap(gameState, site.state);
        restoreStateKeepingView(gameState); // the menu lines' digits are one per process
        for (auto p = inFlight.begin(); p != inFlight.end();) {
            if (p->to != i || p->due > tick) {
                ++p;
                continue;
            }
            if (p->isHash)
                receiveHash(site.session, p->hash);
            else
                EXPECT_TRUE(receiveInput(site.session, uint16_t(2 - i), p->input));
            p = inFlight.erase(p);
        }
        addLocalInput(site.session, inputOf(i, site.session.sites[i].received));
        FrameDrawing drawing;
        advanceSession(site.session, drawing);
        inFlight.push_back({tick + delayTicks, 1 - i, false, localInputMessage(site.session), {}});
        for (const HashMessage& h : takeNewHashes(site.session))
            inFlight.push_back({tick + delayTicks, 1 - i, true, {}, h});
        if (i == 1)
            for (int k = 0; k < floodPerTick; ++k, farFrame += hashIntervalFrames)
                inFlight.push_back({tick + delayTicks, 0, true, {}, {farFrame, 0x9E3779B97F4A7C15ull * farFrame}});
        std::swap(gameState, site.state);
    }
};

// Steps a waiting session as site 0, handing it site 1's input as it needs
// it, until done() says so.
template <typename Done> void stepUntil(NetSession& s, Done done)
{
    FrameDrawing drawing;
    while (!done()) {
        addLocalInput(s, inputOf(0, s.sites[0].received));
        if (s.sites[1].received <= s.shown) {
            ASSERT_TRUE(receiveInput(s, 2, framesOf(1, s.sites[1].received, 1)));
        }
        advanceSession(s, drawing);
    }
}

// This site's hash of a frame, or a made-up one for a frame it has none of.
uint64_t ownHash(const NetSession& s, uint32_t frame)
{
    for (const NetSession::FrameHash& h : s.ownHashes)
        if (h.frame == frame)
            return h.hash;
    return 0x0123456789ABCDEFull ^ frame;
}

class SessionBoundsTest : public ::testing::Test {
protected:
    void SetUp() override { resetRunControl(); }
    void TearDown() override
    {
        resetGameState(gameState);
        resetMenuCaptions();
    }
};

// A site never needs a peer's input further ahead of its own confirmed frame
// than the ring holds beside the frames it may step again.
constexpr uint32_t furthestAhead = inputRing - rollbackWindow - 2;

TEST_F(SessionBoundsTest, InputFramesTooFarAheadOfTheConfirmedFrameAreRefused)
{
    struct Case {
        uint32_t confirmedFrames; // stepped on every site's input first
    } cases[] = {{0}, {5}, {20}};
    for (const Case& c : cases) {
        SCOPED_TRACE("confirmed " + std::to_string(c.confirmedFrames));
        NetSession s;
        startSession(s, twoSites(), 1, true);
        stepUntil(s, [&] { return s.confirmed == c.confirmedFrames; });
        ASSERT_EQ(s.confirmed, c.confirmedFrames);
        // Up to the furthest frame, in messages of eight, every frame is taken.
        const uint32_t last = s.confirmed + furthestAhead;
        while (s.sites[1].received <= last) {
            const uint32_t first = s.sites[1].received;
            ASSERT_TRUE(receiveInput(s, 2, framesOf(1, first, std::min<uint32_t>(8, last + 1 - first))));
        }
        EXPECT_EQ(s.sites[1].received, last + 1);
        // One frame more, alone or after frames already held, is too far ahead.
        EXPECT_FALSE(receiveInput(s, 2, framesOf(1, last + 1, 1)));
        EXPECT_FALSE(receiveInput(s, 2, framesOf(1, last - 3, 8)));
        EXPECT_EQ(s.sites[1].received, last + 1) << "nothing of a refused message is kept";
    }
}

TEST_F(SessionBoundsTest, HashesOfFramesNoPeerCanHaveConfirmedAreRefused)
{
    // Site 0 has sent its input up to frame 599 and confirmed a few less.
    NetSession s;
    startSession(s, twoSites(), 1, true);
    stepUntil(s, [&s] { return s.sites[0].received == 600; });
    ASSERT_LT(s.confirmed, 600u);
    ASSERT_GT(s.confirmed, 570u);
    const uint64_t own570 = ownHash(s, 570);
    struct Case {
        uint32_t frame;
        bool kept;
    } cases[] = {
        {570, true},   // confirmed here: checked at once
        {600, true},   // this site's newest input: a peer may have confirmed it
        {630, false},  // beyond this site's input: no peer has it
        {90, false},   // older than every hash this site keeps
        {120, true},   // the oldest it keeps
        {585, false},  // no hash frame
        {0, false},
        {0xFFFFFFF0u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const uint64_t refused = s.hashesRefused;
        const size_t waiting = s.peerHashes.size();
        receiveHash(s, {c.frame, c.frame == 570 ? own570 : ownHash(s, c.frame)});
        EXPECT_EQ(s.hashesRefused, refused + (c.kept ? 0 : 1));
        EXPECT_EQ(s.peerHashes.size(), waiting + (c.kept && c.frame > s.confirmed ? 1 : 0));
    }
    EXPECT_EQ(s.outOfSyncAt, -1) << "every hash checked agreed";
}

TEST_F(SessionBoundsTest, AHashThatCameEarlyIsCheckedOnceTheFrameIsConfirmed)
{
    // What frame 30 hashes to.
    NetSession first;
    startSession(first, twoSites(), 1, true);
    stepUntil(first, [&first] { return first.confirmed >= 30; });
    const uint64_t right = ownHash(first, 30);
    struct Case {
        const char* what;
        uint64_t hash;
        bool secondPeerDiffers; // another hash of the frame, before ours is known
        long outOfSyncAt;
    } cases[] = {
        {"the same", right, false, -1},
        {"another", right + 1, false, 30},
        {"two peers that differ", right, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NetSession s;
        startSession(s, twoSites(), 1, true);
        stepUntil(s, [&s] { return s.sites[0].received > 30; });
        ASSERT_LT(s.confirmed, 30u);
        receiveHash(s, {30, c.hash});
        if (c.secondPeerDiffers)
            receiveHash(s, {30, c.hash + 2});
        receiveHash(s, {30, c.hash}); // sent again: kept once
        EXPECT_EQ(s.peerHashes.size(), 1u);
        EXPECT_EQ(s.hashesRefused, 0u);
        stepUntil(s, [&s] { return s.confirmed >= 40; });
        EXPECT_EQ(s.outOfSyncAt, c.outOfSyncAt);
        EXPECT_TRUE(s.peerHashes.empty());
    }
}

TEST_F(SessionBoundsTest, AFloodOfFarFutureHashesIsNotKept)
{
    TwoSites game;
    game.floodPerTick = 2;
    size_t mostWaiting = 0;
    for (int t = 0; t < 600; ++t) {
        game.run(1);
        mostWaiting = std::max(mostWaiting, game.sites[0].session.peerHashes.size());
    }
    const NetSession& flooded = game.sites[0].session;
    // The frames a peer may have confirmed beyond this site's span less than
    // a hash interval: at most one of its hashes ever waits.
    EXPECT_LE(mostWaiting, 1u);
    EXPECT_LE(flooded.ownHashes.size(), 17u);
    EXPECT_EQ(flooded.hashesRefused, 2u * uint64_t(600 - game.delayTicks));
    EXPECT_EQ(flooded.outOfSyncAt, -1);
    EXPECT_GT(flooded.confirmed, 500u);

    // The real hashes are still checked: site 1 going another way (in every
    // state it may step again from) is found.
    game.sites[1].state.playerScore[0] += 1;
    for (GameState& saved : game.sites[1].session.saved)
        saved.playerScore[0] += 1;
    game.run(100);
    EXPECT_GE(game.sites[0].session.outOfSyncAt, 600);
    EXPECT_LE(game.sites[0].session.outOfSyncAt, 630);
}

} // namespace
