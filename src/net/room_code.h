#pragma once
// Room codes: roomCodeLength characters of Crockford's base32 (0-9 and A-Z without I, L, O, U), 5 bits
// each, so 50 random bits a code: a guess names an open room with odds of (open rooms) / 2^50.
// Reading is forgiving the way people copy codes: any case, and I or L read as 1, O as 0.
// Plain code, shared by the relay and the game.
#include <cstdint>
#include <string>
#include <string_view>

#include "net/relay_envelope.h"

// The code of the low 50 bits of bits; with a shard letter (a canonical code character), the code of
// that letter and the low 45 bits, so that a balancer in front of many relays finds a room's relay by
// its code's first character.
std::string makeRoomCode(uint64_t bits, char shard = 0);

// The canonical shard letter text names (one code character, read as codes are), or false.
bool parseShardLetter(std::string_view text, char& letter);

// The canonical (upper-case) code of text, or false when text is not a room code.
bool parseRoomCode(std::string_view text, std::string& code);
