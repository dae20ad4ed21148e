// The processor a shared game's stepping takes, calm and with a peer that
// sends two hashes of far-future frames a frame: what it keeps of them must
// not make every later check slower.
#include <benchmark/benchmark.h>

#include <deque>
#include <utility>

#include "netplay/session.h"

namespace {

constexpr int gameFrames = 3000;
constexpr int delayTicks = 3; // one way

struct Site {
    NetSession session;
    GameState state;
};

struct InFlight {
    int due;
    int to;
    bool isHash;
    InputMessage input;
    HashMessage hash;
};

NetFrameInput inputOf(int site, uint32_t frame)
{
    NetFrameInput in{};
    in.playerCount = 1;
    if (site == 0 && (frame == 20 || frame == 40 || frame == 60))
        in.keys[in.keyCount++] = {1, KeyReturn};
    const float v = 0.7f * (2.0f * float(frame % 997) / 997.0f - 1.0f) * float(site + 1) / 3.0f;
    in.players[0] = {v, -v, 0.5f * v, v, -0.5f * v};
    return in;
}

// One game of two sites; floodPerFrame far-future hashes from site 1 each frame.
void playGame(int floodPerFrame)
{
    WelcomeMessage welcome;
    welcome.inputDelay = 2;
    welcome.siteCount = 2;
    welcome.sites[0] = {1, 0, 1};
    welcome.sites[1] = {2, 1, 1};
    static Site sites[2]; // the states are large: not on the stack
    for (int i = 0; i < 2; ++i) {
        startSession(sites[i].session, welcome, uint16_t(i + 1), false);
        sites[i].state = gameState;
    }
    std::deque<InFlight> net;
    uint32_t farFrame = (1u << 30) / hashIntervalFrames * hashIntervalFrames; // a hash frame
    for (int tick = 0; tick < gameFrames; ++tick) {
        for (int i = 0; i < 2; ++i) {
            Site& site = sites[i];
            std::swap(gameState, site.state);
            for (auto p = net.begin(); p != net.end();) {
                if (p->to != i || p->due > tick) {
                    ++p;
                    continue;
                }
                if (p->isHash)
                    receiveHash(site.session, p->hash);
                else
                    receiveInput(site.session, uint16_t(2 - i), p->input);
                p = net.erase(p);
            }
            addLocalInput(site.session, inputOf(i, site.session.sites[i].received));
            FrameDrawing drawing;
            advanceSession(site.session, drawing);
            net.push_back({tick + delayTicks, 1 - i, false, localInputMessage(site.session), {}});
            for (const HashMessage& h : takeNewHashes(site.session))
                net.push_back({tick + delayTicks, 1 - i, true, {}, h});
            if (i == 1)
                for (int k = 0; k < floodPerFrame; ++k, farFrame += hashIntervalFrames)
                    net.push_back({tick + delayTicks, 0, true, {}, {farFrame, farFrame * 0x9E3779B97F4A7C15ull}});
            std::swap(gameState, site.state);
        }
    }
}

void sharedGame(benchmark::State& state)
{
    resetRunControl();
    for (auto _ : state)
        playGame(int(state.range(0)));
    state.SetLabel(state.range(0) == 0 ? "calm" : "flooded");
}

} // namespace

BENCHMARK(sharedGame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
