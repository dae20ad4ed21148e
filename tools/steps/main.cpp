// bounzer-steps: the plain step of play without a window, a device or sound,
// driven by scripted input made up as it goes (a restless player who moves
// the mouse and the keys, opens the menus, changes the options and starts
// new games, never choosing to leave), for checking that every build steps
// the same game and for measuring the step.
//
//   bounzer-steps hashes [--frames N] [--every K] [--rewind]
//   bounzer-steps bench [--frames N]
//
// hashes prints the state's hash every K frames (default 100) and after the
// last, as "FRAME HASH" lines; with --rewind it also goes back 1 to 8 frames
// every 5th frame and steps those frames again, silently, which must print
// the same lines. bench prints the cost of a step, of a step and its drawing
// into a device that draws nothing, of a save, a restore and a hash, and of a
// restore followed by 8 steps. Both run natively and in the browser's
// WebAssembly build under node.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/game.h"
#include "render/null_device.h"

namespace {

// The scripted player: an LCG of its own, so the input depends only on the
// frame and on the state the game is in, never on the build.
struct ScriptedPlayer {
    uint32_t seed = 12345;
    uint64_t frame = 0;

    uint32_t next()
    {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    }

    FrameInput input(const GameState& g)
    {
        FrameInput in{};
        // Mostly the fixed 60 Hz step; now and then a late frame.
        in.now = fixedStepTime(frame) + (next() % 50 == 0 ? next() % 9 : 0);
        ++frame;
        in.cursor = {320 + int(next() % 61) - 30, 240 + int(next() % 61) - 30};
        static const uint8_t keys[] = {KeyLeft, KeyRight, KeyUp, KeyDown, KeyA, KeyD, KeyS, KeyW,
                                       KeyReturn, KeyEscape, Key1, Key2, Key3, Key4};
        // In the main menu it soon starts a game, so that games are played
        // (and lost) as often as the menus are browsed.
        if (g.menuLevel == MenuMain && g.menuCursor % 4 == 0 && next() % 20 == 0) {
            in.keys[in.keyCount++] = {1, KeyReturn};
            in.keys[in.keyCount++] = {0, KeyReturn};
            return in;
        }
        const int count = next() % 40 == 0 ? 1 + int(next() % 3) : 0;
        for (int i = 0; i < count; ++i) {
            const uint8_t key = keys[next() % sizeof keys];
            // Never the way out: no Escape in the goodbye and no BYE chosen.
            if (key == KeyEscape && g.menuLevel <= MenuIntro)
                continue;
            if (key == KeyReturn && g.menuLevel == MenuMain && g.menuCursor % 4 == 3)
                continue;
            if (key == KeyReturn && g.menuLevel == MenuGoodbye)
                continue;
            in.keys[in.keyCount++] = {uint8_t(next() % 3 != 0), key};
        }
        return in;
    }
};

long parseCount(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value <= 0) {
        std::fprintf(stderr, "bounzer-steps: bad count: %s\n", text);
        std::exit(2);
    }
    return value;
}

void startGame()
{
    resetGameState(gameState);
    resetRunControl();
    resetMenuCaptions();
    buildStarField();
    resetBallVelocity();
}

int printHashes(long frames, long every, bool rewind)
{
    startGame();
    ScriptedPlayer player;
    constexpr int keep = 8;
    GameState* saved = new GameState[keep]; // the states before each of the last 8 frames
    FrameInput inputs[keep];
    int gameOvers = 0;
    for (long frame = 0; frame < frames; ++frame) {
        const bool wasOver = gameState.gameOverTimer > 0.0f;
        const int slot = int(frame % keep);
        saved[slot] = gameState;
        inputs[slot] = player.input(gameState);
        stepGame(inputs[slot]);
        if (rewind && frame % 5 == 4) {
            // Back to the state before frame - back + 1, and those frames again.
            const long back = 1 + (frame / 5) % keep;
            const long from = frame - back + 1;
            if (from >= 0) {
                restoreState(saved[from % keep]);
                for (long f = from; f <= frame; ++f) {
                    saved[f % keep] = gameState;
                    stepGame(inputs[f % keep]);
                }
            }
        }
        if (runControl.quitFlags.load() != 0) {
            std::fprintf(stderr, "bounzer-steps: the game ended at frame %ld\n", frame);
            return 1;
        }
        gameOvers += !wasOver && gameState.gameOverTimer > 0.0f;
        if ((frame + 1) % every == 0 || frame + 1 == frames)
            std::printf("%ld %016" PRIx64 "\n", frame + 1, hashState(gameState));
    }
    delete[] saved;
    std::fprintf(stderr, "bounzer-steps: %ld frames, %d game overs\n", frames, gameOvers);
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int printBench(long frames)
{
    NullDevice device;
    graphicsDevice = &device;
    startGame();
    ScriptedPlayer player;
    // Inputs made first, so that making them is not measured.
    FrameInput* inputs = new FrameInput[size_t(frames)];
    for (long f = 0; f < frames; ++f) {
        inputs[f] = player.input(gameState);
        stepGame(inputs[f]);
    }
    auto report = [](const char* what, double seconds, long count) {
        std::printf("%-28s %9.3f us\n", what, seconds * 1e6 / double(count));
    };

    // The rollback below starts from the state half way through, in play.
    static GameState halfWay;
    startGame();
    auto start = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f) {
        if (f == frames / 2)
            halfWay = gameState;
        stepGame(inputs[f]);
    }
    report("step", secondsSince(start), frames);

    startGame();
    start = std::chrono::steady_clock::now();
    for (long f = 0; f < frames; ++f)
        runFrame(inputs[f]);
    report("step and drawing", secondsSince(start), frames);

    // Through pointers the optimiser cannot see through, so no copy is skipped.
    static GameState saved;
    static void (*volatile save)(GameState&) = [](GameState& to) { to = gameState; };
    static void (*volatile restore)(const GameState&) = restoreState;
    const long copies = 20000;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < copies; ++i)
        save(saved);
    report("save", secondsSince(start), copies);

    start = std::chrono::steady_clock::now();
    for (long i = 0; i < copies; ++i)
        restore(saved);
    report("restore", secondsSince(start), copies);

    uint64_t sum = 0;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < copies; ++i)
        sum += hashState(gameState);
    report("hash", secondsSince(start), copies);

    const long rollbacks = 5000;
    start = std::chrono::steady_clock::now();
    for (long i = 0; i < rollbacks; ++i) {
        restore(halfWay);
        for (long f = 0; f < 8; ++f)
            stepGame(inputs[frames / 2 + f]);
    }
    report("restore and 8 steps", secondsSince(start), rollbacks);
    std::printf("(hash sum %016" PRIx64 ")\n", sum);
    delete[] inputs;
    graphicsDevice = nullptr;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* const usage = "usage: bounzer-steps hashes [--frames N] [--every K] [--rewind]\n"
                              "       bounzer-steps bench [--frames N]\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        std::fputs("Steps the game's rules alone, driven by a scripted player: hashes prints the state's hash\n"
                   "every K frames (--rewind going back 1 to 8 frames every 5th frame and stepping them again),\n"
                   "bench measures the step.\n",
                   stdout);
        return 0;
    }
    if (argc < 2 || (std::strcmp(argv[1], "hashes") != 0 && std::strcmp(argv[1], "bench") != 0)) {
        std::fputs(usage, stderr);
        return 2;
    }
    const bool bench = std::strcmp(argv[1], "bench") == 0;
    long frames = bench ? 20000 : 60000;
    long every = 100;
    bool rewind = false;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rewind") {
            rewind = true;
        } else if ((arg == "--frames" || arg == "--every") && i + 1 < argc) {
            (arg == "--frames" ? frames : every) = parseCount(argv[++i]);
        } else {
            std::fprintf(stderr, "bounzer-steps: unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    return bench ? printBench(frames) : printHashes(frames, every, rewind);
}
