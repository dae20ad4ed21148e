#include "game/menu.h"


#include "game/frame_record.h"
#include "game/game.h"
#include "game/pads.h"
#include "music/music.h"

Song* gameSong = nullptr;
MusicStream gameMusic;

namespace {

bool mouseShownAsTouch = false;

constexpr int8_t menuMusic = 17;
constexpr int8_t playMusic = 0;
constexpr float goodbyeZoomOutPerMs = 1.0f / 1024.0f;
constexpr float goodbyeEndDistance = 95.0f;
constexpr uint32_t optionsLines = 5;
constexpr uint32_t optionsBackLine = 4;

// Walls w, w + playerCount, ... take the controllers of players 0, 1, ...; with
// three players each takes the two walls of one axis instead.
void handWallsToPlayers()
{
    GameState& g = gameState;
    const uint32_t players = g.playerCount;
    for (uint32_t w = 0; w < uint32_t(wallCount); w += players)
        for (uint32_t i = 0; i < players && w + i < uint32_t(wallCount); ++i)
            g.paddleAssign[w + i].controller = g.playerControl[i];
    if (players == 3)
        for (int w = 0; w < wallCount; ++w)
            g.paddleAssign[w].controller = g.playerControl[w / 2];
}

// The same split for the walls' owners (which player a hit scores for).
void assignWallOwners()
{
    GameState& g = gameState;
    const uint32_t players = g.playerCount;
    for (uint32_t w = 0; w < uint32_t(wallCount); w += players)
        for (uint32_t i = 0; i < players && w + i < uint32_t(wallCount); ++i)
            g.paddleAssign[w + i].owner = uint8_t(i);
    if (players == 3)
        for (int w = 0; w < wallCount; ++w)
            g.paddleAssign[w].owner = uint8_t(w / 2);
}

// The options cursor brought into the menu's 5 lines, skipping the lines of
// absent players (a cursor beyond playerCount rests on the back line, 4).
uint32_t optionsMenuCursor(uint32_t cursor, uint32_t playerCount)
{
    cursor %= optionsLines;
    return cursor > playerCount ? optionsBackLine : cursor;
}

void runMainMenuLine(uint32_t line)
{
    GameState& g = gameState;
    switch (line) {
    case 0: // start a game
        g.menuZoom = 16.0f;
        g.menuLevel = MenuPlay;
        for (int32_t& score : g.playerScore)
            score = 3;
        resetBallVelocity();
        handWallsToPlayers();
        break;
    case 1: // view mode
        setViewMode(g.viewMode + 1);
        break;
    case 2: // options
        g.menuZoom = 2.0f;
        g.menuLevel = MenuOptions;
        break;
    case 3: // quit
        g.menuLevel = MenuGoodbye;
        setViewMode(0);
        break;
    default: // Up or Down moved the cursor after the last frame; nothing is selected
        break;
    }
}

// Arrows, W/A/S/D, mouse, a pad (only while a free one is there), computer,
// arrows ...
uint8_t nextController(const GameState& g, int player)
{
    const uint8_t control = g.playerControl[player];
    if (control == ControllerMouse) {
        const uint8_t pad = nextFreePad(g, player);
        return pad == noPad ? uint8_t(ControllerComputer) : uint8_t(ControllerPad0 + pad);
    }
    if (padOfController(control) != noPad)
        return ControllerComputer;
    return uint8_t((control + 1) & 3);
}

// A player's options line ends in the controller's symbol; a pad's symbol is
// followed by the pad's number, which makes the line a glyph longer.
void writeControllerSymbol(uint8_t* line, uint8_t control)
{
    const uint8_t pad = padOfController(control);
    if (pad == noPad) {
        const bool touch = control == ControllerMouse && mouseShownAsTouch;
        line[0] = uint8_t(7 - optionsControllerAt);
        line[optionsControllerAt] = touch ? glyphTouch : uint8_t(glyphController0 + control);
        line[optionsControllerAt + 1] = glyphEnd;
    } else {
        line[0] = uint8_t(7 - (optionsControllerAt + 1));
        line[optionsControllerAt] = glyphPad;
        line[optionsControllerAt + 1] = uint8_t(glyphDigit0 + 1 + pad);
        line[optionsControllerAt + 2] = glyphEnd;
    }
}

void runOptionsMenuLine(uint32_t line)
{
    GameState& g = gameState;
    if (line == 0) {
        g.playerCount = g.playerCount >= uint32_t(maxPlayers) ? 1 : g.playerCount + 1;
        optionsMenuCaptions[0][optionsCountDigitAt] = uint8_t(glyphDigit0 + g.playerCount);
        assignWallOwners();
    } else if (line <= 3) {
        g.playerControl[line - 1] = nextController(g, int(line - 1));
    } else {
        g.menuZoom = 2.0f;
        g.menuCursor = 2;
        g.menuLevel = MenuMain;
    }
}

// The lines of a menu as they are shown, each at the zoom as it stands, which
// shrinks after each line; returns how many there are.
uint32_t noteMenuLines(uint8_t* const* lines, FrameDrawing& drawing)
{
    GameState& g = gameState;
    uint32_t i = 0;
    for (; lines[i] != nullptr && i < uint32_t(maxMenuLines); ++i) {
        uint8_t* line = drawing.menuLines[i];
        for (int k = 0; k < menuLineBytes; ++k) {
            line[k] = lines[i][k];
            if (line[k] == glyphEnd && k > 0)
                break;
        }
        line[menuLineBytes - 1] = glyphEnd;
        drawing.menuLineZoom[i] = g.menuZoom;
        g.menuZoom = g.menuZoom * 0.98f;
    }
    drawing.menuLineCount = i;
    drawing.menuCursor = g.menuCursor;
    return i;
}

} // namespace

void runMenu(FrameDrawing& drawing)
{
    GameState& g = gameState;
    const int32_t selected = g.menuSelect;
    g.menuSelect = 0;
    drawing.menuLineCount = 0;

    int8_t level = g.menuLevel;
    if (level <= MenuPlay) {
        startMusicSection(playMusic);
        if (selected != 0) {
            ++level; // goodbye to intro, intro to play, play to the main menu
            g.menuLevel = level;
        }
        if (level == MenuGoodbye) {
            const float target = g.cameraDistanceTarget + float(g.frameMs) * goodbyeZoomOutPerMs;
            g.cameraDistanceTarget = target;
            if (target > goodbyeEndDistance)
                runControl.quitFlags.store(QuitByGame);
        }
        return;
    }

    startMusicSection(menuMusic);
    // The game behind the menu plays itself.
    for (PaddleAssignment& wall : g.paddleAssign)
        wall.controller = ControllerComputer;

    uint8_t* const* lines;
    if (level == MenuMain) {
        lines = mainMenuCaptions;
        if (selected != 0)
            runMainMenuLine(g.menuCursor);
    } else {
        lines = optionsMenuCaptions;
        g.menuCursor = optionsMenuCursor(g.menuCursor, g.playerCount);
        for (int line = 1; line <= 3; ++line)
            writeControllerSymbol(optionsMenuCaptions[line], g.playerControl[line - 1]);
        if (selected != 0)
            runOptionsMenuLine(g.menuCursor);
    }

    const uint32_t drawn = noteMenuLines(lines, drawing);
    g.menuCursor = g.menuCursor % drawn;
}

void startMusicSection(int8_t order)
{
    if (order != gameState.musicSection)
        frameSounds.musicSection = order;
    gameState.musicSection = order;
}

void showMouseAsTouch(bool touch)
{
    mouseShownAsTouch = touch;
}

void writeViewModeDigit(int mode)
{
    mainMenuCaptions[1][mainViewDigitAt] = uint8_t(glyphDigit0 + 1 + (mode & 3));
}

void writeMenuDigits(const GameState& state)
{
    writeViewModeDigit(state.viewMode);
    optionsMenuCaptions[0][optionsCountDigitAt] = uint8_t(glyphDigit0 + state.playerCount);
}
