// A room of one site, its shared game begun afresh at once: enough of a room
// for what a site does alone with its input and its clock.
#pragma once

#include <gtest/gtest.h>

#include "netplay/room.h"

class LoneRoomTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetRunControl();
        begin();
    }
    void TearDown() override
    {
        resetGameState(gameState);
        resetMenuCaptions();
    }
    // Joins a new room alone, which begins its game at once.
    void begin()
    {
        room = RoomSite{};
        RelayEvent joined;
        joined.kind = RelayJoined;
        joined.joined.room = "7KQ2M9TXHC";
        joined.joined.you = 1;
        joined.joined.present = {1};
        room.wantedSites = 1;
        noteRelayEvent(room, joined);
    }

    RoomSite room;
};
