/*
 * Holds five deliveries released at 30, 10, 30, 20 and 10 and checks that they come out by release
 * time, with ties in the order they were held, and that an emptied queue reports -1 as its next
 * release.
 */
#include <gtest/gtest.h>

#include "delay_queue.h"

namespace {

TEST(DelayQueue, ReleasesByTimeThenByHoldingOrder)
{
    DelayQueue queue;
    struct Held {
        int64_t release;
        uint8_t tag;
    };
    const Held held[] = {{30, 1}, {10, 2}, {30, 3}, {20, 4}, {10, 5}};
    for (const Held& h : held)
        holdDelivery(queue, {1, h.release, {h.tag}});
    EXPECT_EQ(nextReleaseUs(queue), 10);

    std::vector<Delivery> due;
    takeDueDeliveries(queue, 9, due);
    EXPECT_TRUE(due.empty());
    takeDueDeliveries(queue, 20, due);
    takeDueDeliveries(queue, 100, due);
    std::vector<uint8_t> order;
    for (const Delivery& d : due)
        order.push_back(d.bytes[0]);
    EXPECT_EQ(order, (std::vector<uint8_t>{2, 5, 4, 1, 3}));
    EXPECT_EQ(nextReleaseUs(queue), -1);
}

} // namespace
