#pragma once
// Deliveries waiting for their release time, oldest first; among equal times, in the order they were
// held, which keeps a site's messages in order (relay_rooms gives a site's messages non-decreasing times).
#include <cstdint>
#include <queue>
#include <vector>

#include "relay_rooms.h"

struct HeldDelivery {
    int64_t releaseUs = 0;
    uint64_t sequence = 0;
    Delivery delivery;
};

struct LaterFirst {
    bool operator()(const HeldDelivery& a, const HeldDelivery& b) const
    {
        return a.releaseUs != b.releaseUs ? a.releaseUs > b.releaseUs : a.sequence > b.sequence;
    }
};

struct DelayQueue {
    std::priority_queue<HeldDelivery, std::vector<HeldDelivery>, LaterFirst> held;
    uint64_t nextSequence = 0;
};

void holdDelivery(DelayQueue& queue, Delivery delivery);

// Moves every delivery due at nowUs into due, in release order.
void takeDueDeliveries(DelayQueue& queue, int64_t nowUs, std::vector<Delivery>& due);

// The earliest release time held, or -1 when nothing is held.
int64_t nextReleaseUs(const DelayQueue& queue);
