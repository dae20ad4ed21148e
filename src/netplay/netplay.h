#pragma once
// Networked play's plain code: the messages the sites exchange through the relay (netplay/messages.h), the
// game they share (netplay/session.h), one site's part in a room (netplay/room.h), its frames in time
// (netplay/room_pace.h) and its log of the game (netplay/room_log.h).
#include "netplay/messages.h"
#include "netplay/room.h"
#include "netplay/room_log.h"
#include "netplay/room_pace.h"
#include "netplay/session.h"
