/*
 * Keeps one AddressRecord per client address and ties the limits together through refill, which
 * earns guesses for the time elapsed. recordOf creates a record on first sight with a full bucket;
 * admitConnection and releaseConnection count open connections, while mayTryRoomCode and
 * countWrongCode refill and then read or spend guesses. A record is erased only when it holds no
 * connection and its guesses have grown back to guessBurst, either on release or in
 * forgetIdleAddresses.
 */
#include "address_guard.h"

#include <algorithm>

namespace {

AddressRecord& recordOf(AddressGuard& guard, const std::string& address, int64_t nowUs)
{
    // try_emplace builds a record only for a new address; starting it full and stamped now means
    // the first refill earns nothing extra.
    auto [found, fresh] = guard.addresses.try_emplace(address);
    if (fresh) {
        found->second.guesses = guard.limits.guessBurst;
        found->second.guessesAtUs = nowUs;
    }
    return found->second;
}

void refill(const AddressLimits& limits, AddressRecord& record, int64_t nowUs)
{
    // A time at or before the last refill earns nothing and keeps the old stamp, so earned is
    // never negative.
    if (nowUs <= record.guessesAtUs)
        return;
    // With the default 1/6 guess a second, 3 seconds (3,000,000 us) earn 0.5 guesses; the sum is
    // capped at guessBurst.
    double earned = static_cast<double>(nowUs - record.guessesAtUs) * limits.guessesPerSecond / 1e6;
    record.guesses = std::min(limits.guessBurst, record.guesses + earned);
    record.guessesAtUs = nowUs;
}

} // namespace

bool admitConnection(AddressGuard& guard, const std::string& address, int64_t nowUs)
{
    AddressRecord& record = recordOf(guard, address, nowUs);
    if (record.connections >= guard.limits.maxConnections)
        return false;
    ++record.connections;
    return true;
}

void releaseConnection(AddressGuard& guard, const std::string& address, int64_t nowUs)
{
    auto found = guard.addresses.find(address);
    if (found == guard.addresses.end() || found->second.connections == 0)
        return;
    --found->second.connections;
    refill(guard.limits, found->second, nowUs);
    // A record whose guesses are still spent is kept, so closing and reconnecting does not hand
    // the address a fresh bucket.
    if (found->second.connections == 0 && found->second.guesses >= guard.limits.guessBurst)
        guard.addresses.erase(found);
}

bool mayTryRoomCode(AddressGuard& guard, const std::string& address, int64_t nowUs)
{
    AddressRecord& record = recordOf(guard, address, nowUs);
    refill(guard.limits, record, nowUs);
    // Guesses are fractional; at least one whole guess must have been earned.
    return record.guesses >= 1;
}

void countWrongCode(AddressGuard& guard, const std::string& address, int64_t nowUs)
{
    AddressRecord& record = recordOf(guard, address, nowUs);
    refill(guard.limits, record, nowUs);
    // Clamped at zero so that repeated wrong codes build no debt beyond waiting for one guess.
    record.guesses = std::max(0.0, record.guesses - 1);
}

void forgetIdleAddresses(AddressGuard& guard, int64_t nowUs)
{
    for (auto entry = guard.addresses.begin(); entry != guard.addresses.end();) {
        refill(guard.limits, entry->second, nowUs);
        if (entry->second.connections == 0 && entry->second.guesses >= guard.limits.guessBurst)
            entry = guard.addresses.erase(entry);
        else
            ++entry;
    }
}
