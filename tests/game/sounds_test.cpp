// Which effect each event of play sounds, and the hit effect's pitch per wall.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "audio/effects.h"
#include "game/bonus.h"
#include "game/rules.h"
#include "game_fixture.h"

namespace {

// Logs its index into the shared list on every play call and remembers the last frequency it was
// given. lock hands out the whole byte vector as a single region, with no second part.
struct ListeningBuffer : SoundBuffer {
    int index;
    std::vector<uint8_t> data;
    std::vector<int>* played;
    uint32_t frequency = 44100;
    ListeningBuffer(int i, uint32_t bytes, std::vector<int>* log) : index(i), data(bytes), played(log) {}
    bool lock(uint32_t, uint32_t, void** r1, uint32_t* s1, void** r2, uint32_t* s2) override
    {
        *r1 = data.data();
        *s1 = uint32_t(data.size());
        *r2 = nullptr;
        *s2 = 0;
        return true;
    }
    void unlock(void*, uint32_t, void*, uint32_t) override {}
    void play(bool) override { played->push_back(index); }
    void stop() override {}
    void setCurrentPosition(uint32_t) override {}
    uint32_t getCurrentPosition() override { return 0; }
    void setFrequency(uint32_t f) override { frequency = f; }
};

// Effect buffers are made in effect order, so the n-th buffer is effect n.
struct ListeningDevice : SoundDevice {
    std::vector<std::unique_ptr<ListeningBuffer>> buffers;
    std::vector<int> played;
    SoundBuffer* createBuffer(const PcmFormat&, uint32_t bytes) override
    {
        // Each buffer's index is the number of buffers made before it, and all of them append to
        // this device's played list.
        buffers.push_back(std::make_unique<ListeningBuffer>(int(buffers.size()), bytes, &played));
        return buffers.back().get();
    }
    void releaseBuffer(SoundBuffer*) override {}
};

struct SoundsTest : GameTest {
    ListeningDevice device;
    void SetUp() override
    {
        GameTest::SetUp();
        // The effect buffers must be created for any check to mean something. The played list is
        // cleared so that only plays from the test itself remain.
        ASSERT_TRUE(createEffectBuffers(&device));
        device.played.clear();
    }
    void TearDown() override
    {
        // The effect buffers point into this fixture's device, so they are released before the
        // fixture is torn down.
        releaseEffectBuffers();
        GameTest::TearDown();
    }
};

TEST_F(SoundsTest, HitsMissesAndTheEndOfAGame)
{
    paddleEvent(true, 0);  // player 0: 0 -> 1
    paddleEvent(false, 1); // 1 -> 0
    paddleEvent(false, 0); // no points left: the game ends
    paddleEvent(true, 0);  // the explosion runs: silent
    paddleEvent(false, 2);
    // Sounds are only cued during play and are played later by playFrameSounds.
    EXPECT_TRUE(device.played.empty()) << "the rules only cue their sounds";
    playFrameSounds();
    // The game-ending miss sounds EffectGameOver instead of EffectMiss, and the two events during
    // the explosion add nothing.
    EXPECT_EQ(device.played, (std::vector<int>{EffectHit, EffectMiss, EffectGameOver}));
}

TEST_F(SoundsTest, HitPitchRisesWithTheWallNumber)
{
    for (int wall = 0; wall < wallCount; ++wall) {
        paddleEvent(true, wall);
        playFrameSounds();
        // The hit buffer's frequency is 44100 plus 2000 per wall number: wall 3 gives 50100.
        EXPECT_EQ(device.buffers[EffectHit]->frequency, uint32_t(44100 + 2000 * wall)) << "wall " << wall;
    }
}

TEST_F(SoundsTest, EachPowerUpSounds)
{
    // Bonus types 0 and 2 sound the resize effect, and types 1, 3 and 4 the bonus effect.
    const int sounds[5] = {EffectResize, EffectBonus, EffectResize, EffectBonus, EffectBonus};
    for (int type = 0; type < 5; ++type) {
        device.played.clear();
        g.bonusType = int8_t(type);
        g.bonusPosition = {0.9f, 0.0f, 0.0f};
        // The bonus is placed at x = 0.9 so that a catch on wall 0 with normal +x takes it; only
        // the sound cued by that catch is checked.
        catchBonus(0, {1.0f, 0.0f, 0.0f}, 0.3f);
        playFrameSounds();
        EXPECT_EQ(device.played, std::vector<int>{sounds[type]}) << "type " << type;
    }
}

} // namespace
