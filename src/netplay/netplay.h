#pragma once
// Networked play's plain code: the messages the sites exchange through the relay (netplay/messages.h).
#include "netplay/messages.h"
