#pragma once
// What one client address may do, so that one client cannot shut the relay for everyone: hold at most
// limits.maxConnections connections at once, and name room codes that open no room at most limits.guessBurst
// times in a row, earning one more every 1 / limits.guessesPerSecond seconds. An address that has used its
// guesses is refused every code (a right one too, or a guesser would learn it found one) until it earns one.
//
// The address is a string the server chooses: the socket's peer, or behind a balancer the client's address
// as the balancer passes it on. Times are microseconds on the caller's steady clock. One thread.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

struct AddressLimits {
    size_t maxConnections = 32;           // a household or a small LAN behind one address plays; a flood does not
    double guessesPerSecond = 1.0 / 6.0;  // ten a minute, more than a person mistyping
    double guessBurst = 10;
};

struct AddressRecord {
    size_t connections = 0;
    double guesses = 0;
    int64_t guessesAtUs = 0;
};

struct AddressGuard {
    AddressLimits limits;
    std::unordered_map<std::string, AddressRecord> addresses;
};

// A connection from address opens; false (and nothing counted) when the address already holds its most.
bool admitConnection(AddressGuard& guard, const std::string& address, int64_t nowUs);

// A connection admitted from address has closed.
void releaseConnection(AddressGuard& guard, const std::string& address, int64_t nowUs);

// True while address may name a room code.
bool mayTryRoomCode(AddressGuard& guard, const std::string& address, int64_t nowUs);

// A code address named opened no room (malformed, or no such room): it costs a guess.
void countWrongCode(AddressGuard& guard, const std::string& address, int64_t nowUs);

// Forgets the addresses with no connection whose guesses have grown back, so that the table holds only
// what matters.
void forgetIdleAddresses(AddressGuard& guard, int64_t nowUs);
