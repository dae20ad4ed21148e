// The drawing of one step: every pass in the frame's order, handed what the
// step noted where it stood (game/frame_record.h). It reads the particles and
// the star field, which nothing moves after they are drawn, and changes
// nothing of the state of play.
#include "game/frame_record.h"
#include "game/game.h"
#include "game/pads.h"
#include "game/random.h"

namespace {

// The camera distance picks the layer: above 2 only the title, otherwise the bonus caption if
// noted; the status line and scores need it below 2, so at exactly 2 they stay hidden.
void drawTextLayer(const FrameDrawing& d)
{
    beginTextPass();
    const float distance = d.cameraDistance;
    if (distance > 2.0f)
        drawTitle(distance);
    else if (d.captionShown)
        drawBonusCaption(d.captionX, d.captionTime, bonusCaptions[d.captionType], d.captionColour);

    beginTextOverlay();
    const int8_t level = d.menuLevel;
    // Only MenuMain and MenuOptions get the backdrop; goodbye is -1 and falls below.
    if (level > MenuPlay)
        drawMenuBackdrop();
    useGlyphAlpha();

    if (distance < 2.0f) {
        if (d.statusLineShown)
            drawStatusLine();
        if (level == MenuPlay)
            for (uint32_t i = 0; i < d.playerCount && i < uint32_t(maxPlayers); ++i) {
                const PlayerColour colour = d.playerColour[i];
                drawScore(int(i), d.playerControl[i], d.playerScore[i], colour.red, colour.green);
                const uint8_t pad = padOfController(d.playerControl[i]);
                // The notice shows only when padOfController maps the controller to a slot whose
                // pad is noted as disconnected.
                if (pad != noPad && d.padConnected[pad] == 0)
                    drawPadUnplugged(int(i), pad, colour.red, colour.green);
            }
    }
    if (level == MenuGoodbye)
        drawGoodbyeText(d.goodbyeScroll);
}

} // namespace

void drawMenuLines(const FrameDrawing& d)
{
    float y = menuFirstLineY;
    for (uint32_t i = 0; i < d.menuLineCount; ++i) {
        drawMenuLine(d.menuLines[i], y, d.menuLineZoom[i], d.menuCursor == i);
        // Each line sits lower: with 0.75 and 0.4, the third line (i = 2) is at -0.05.
        y -= menuLineStepY;
    }
}

void drawFrame(const FrameDrawing& d)
{
    const GameState& g = gameState;
    setFrameStates();
    setCameraTransforms(d.cameraOffset, d.cameraEye);
    drawArenaPass(d.ballPosition);
    beginPaddlesPass();
    for (int wall = 0; wall < wallCount; ++wall) {
        const PaddleDrawing& p = d.paddles[wall];
        drawPaddle(wall, p.centre, p.size, p.red, p.green);
    }
    drawReflectionsPass(d.ballPosition, d.cameraEye, d.ballShown);
    drawBallAndStars(d.ballPosition, d.ballShown, starField, starCount);
    // Explosion and spark positions are read from gameState rather than the record; the timer is
    // the noted one.
    if (d.explosionShown)
        drawExplosion(g.explosionPosition, explosionCount, d.explosionTimer);
    drawSparks(g.sparkPosition, d.sparkPointSize);
    drawBonus(d.bonusPosition, d.bonusType);
    drawTextLayer(d);
    drawMenuLines(d);
    setClosingStates();
}
