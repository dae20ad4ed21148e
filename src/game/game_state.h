// GameState: the one record of play. The game steps it and hands the renderer
// what to draw from it; the renderer never sees the record itself.
//
// Only the thread that runs frames touches it: the keys arrive latched in each
// frame's input (game/input.h). So the record is a plain value that a copy
// saves and an assignment restores, and it holds everything that decides
// later frames, the random generator included. What crosses threads (the
// window's activation and the request to end the run) is RunControl's.
//
// Units: lengths in arena units (the cube spans -1..+1), times in ms,
// velocities in units per ms.
#pragma once

#include <atomic>
#include <cstdint>

#include "data/data.h"
#include "game/input.h"
#include "render/render.h"

enum MenuLevel : int8_t {
    MenuGoodbye = -1,
    MenuIntro = 0,
    MenuPlay = 1,
    MenuMain = 2,
    MenuOptions = 3,
};

enum Controller : uint8_t {
    ControllerArrows = 0,
    ControllerWasd = 1,
    ControllerMouse = 2,
    ControllerComputer = 3,
    ControllerPad0 = 4, // the pad in slot s is controller ControllerPad0 + s
};

constexpr int controllerCount = ControllerPad0 + maxPads;
constexpr uint8_t noPad = 0xFF;

enum QuitFlag : int32_t {
    QuitByGame = 1,
    QuitByWindow = 2,
};

constexpr int wallCount = 6; // 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z
constexpr int maxPlayers = 3;
constexpr int sparkCount = 256; // two groups of 128
constexpr int explosionCount = 2048;
constexpr uint32_t randomSeed = 1316667635u; // 0x4E7AC0F3, where the generator starts

// Which way the steering keys are held: +1, -1 or 0 on each axis.
struct KeyLevels {
    int32_t arrowVertical;
    int32_t arrowHorizontal;
    int32_t wasdVertical;
    int32_t wasdHorizontal;
};

// This frame's movement request of one input device.
struct ControlInput {
    float vertical;
    float horizontal;
};

// One controller's position, one coordinate per in-wall axis some wall needs.
struct PaddleControl {
    float xForZWalls;  // walls 4, 5
    float zForXWalls;  // walls 0, 1
    float yForXZWalls; // walls 0, 1, 4, 5
    float xForYWalls;  // walls 2, 3
    float zForYWalls;  // walls 2, 3
};

struct PaddleWall {
    float normalPos; // along the wall's axis; rest +1 (even walls) or -1 (odd walls)
    float springVel; // second state of the knock-back spring
};

struct PaddleAssignment {
    uint8_t controller; // Controller
    uint8_t owner;      // player 0..2
};

struct PlayerColour {
    float red;
    float green; // blue is always 0
};

// What the main thread and the frames' thread share: each field on its own.
struct RunControl {
    std::atomic<int32_t> quitFlags{0};    // QuitFlag bits; the run ends once any is set
    std::atomic<int32_t> windowActive{1}; // no frame runs while 0
};

extern RunControl runControl;

// The run's start: active, no request to end (tests, and a fresh start).
void resetRunControl();

struct GameState {
    // Menus
    int8_t menuLevel = MenuIntro;
    uint32_t menuCursor = 0;
    int32_t menuSelect = 0;
    float menuZoom = 0.0f;
    float gameOverTimer = 0.0f;

    // Timing
    uint32_t lastFrameTime = 0; // ms, as the timer gave it
    int32_t frameMs = 0;        // ms since the previous frame, at most 64

    // Input
    CursorPoint cursorPos{0, 0};
    KeyLevels keyLevels{};
    ControlInput controlInput[controllerCount]{}; // by Controller; the computer's stays zero

    // Pads, by slot: whether one is there, and when it came (1 the first to
    // come, 2 the next ...; 0 while none is there), which decides who gets
    // which when players choose a pad.
    uint8_t padConnected[maxPads]{};
    uint32_t padArrival[maxPads]{};
    uint32_t padArrivals = 0; // pads that have come so far

    // Controllers, walls and paddles
    PaddleControl paddleControl[controllerCount]{}; // indexed by Controller
    PaddleWall paddleWall[wallCount]{{+1, 0}, {-1, 0}, {+1, 0}, {-1, 0}, {+1, 0}, {-1, 0}};
    PaddleAssignment paddleAssign[wallCount]{{ControllerComputer, 0}, {ControllerComputer, 0}, {ControllerComputer, 1},
                                             {ControllerComputer, 1}, {ControllerComputer, 2}, {ControllerComputer, 2}};

    // Players
    uint32_t playerCount = 3;
    uint8_t playerControl[maxPlayers]{ControllerArrows, ControllerMouse, ControllerWasd};
    float playerSize[maxPlayers]{0.3f, 0.3f, 0.3f};
    PlayerColour playerColour[maxPlayers]{{0.0f, 0.7f}, {0.7f, 0.0f}, {0.7f, 0.7f}};
    int32_t playerScore[maxPlayers]{0, 0, 0};

    // Ball
    Vector3 ballPosition{0, 0, 0};
    Vector3 ballVelocity{0, 0, 0}; // set at start-up by resetBallVelocity

    // Power-up item
    Vector3 bonusPosition{0, 0, 0}; // exactly zero launches it anew next frame
    Vector3 bonusVelocity{0, 0, 0};
    int8_t bonusType = 0;
    float bonusMessageTime = 4.0f;                      // caption shown while below 2
    int8_t bonusMessageType = 0;                        // the last caught type, whose caption shows
    float bonusMessageX = 0.0f;
    uint32_t bonusMessageColour = 0;

    // Particles
    Vector3 sparkPosition[sparkCount]{};
    Vector3 sparkVelocity[sparkCount]{};
    float sparkPointSize[2]{0.0f, 0.0f};
    int32_t sparkNextGroup = 0; // 0 or 128
    Vector3 explosionPosition[explosionCount]{};
    Vector3 explosionVelocity[explosionCount]{};

    // Camera (game/camera.h moves it; the frame hands it to the renderer)
    Vector3 cameraOffset{0, 0, 0};
    float cameraDistance = 128.0f;
    float cameraDistanceTarget = 0.125f;
    Vector3 cameraFocus{0, 0, 0};
    Vector3 cameraFocusTarget{0, 0, 0};
    Vector3 cameraEye{0, 0, 0};
    int32_t viewMode = 0;
    int32_t introTime = 0;

    // Music
    int32_t musicSection = 1; // so the first frame starts the song at order 0

    // The height of the first goodbye line; back at its start whenever the
    // level is not MenuGoodbye.
    float goodbyeScroll = -2.0f;

    // The one pseudo-random generator (game/random.h); the star field drew
    // the first numbers at start-up.
    uint32_t randomState = randomSeed;
};

extern GameState gameState;

// Puts every field of the record back to its start value (tests, and a
// fresh start of the program), the random generator included.
void resetGameState(GameState& state);
