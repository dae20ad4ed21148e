#include "delay_queue.h"

void holdDelivery(DelayQueue& queue, Delivery delivery)
{
    int64_t release = delivery.releaseUs;
    queue.held.push({release, queue.nextSequence++, std::move(delivery)});
}

void takeDueDeliveries(DelayQueue& queue, int64_t nowUs, std::vector<Delivery>& due)
{
    while (!queue.held.empty() && queue.held.top().releaseUs <= nowUs) {
        // top() is const; the element is popped right after, so moving its bytes out is safe.
        due.push_back(std::move(const_cast<HeldDelivery&>(queue.held.top()).delivery));
        queue.held.pop();
    }
}

int64_t nextReleaseUs(const DelayQueue& queue)
{
    return queue.held.empty() ? -1 : queue.held.top().releaseUs;
}
