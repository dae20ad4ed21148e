// What one address may do, without sockets: its connections at once and its wrong room codes.
#include <gtest/gtest.h>

#include "address_guard.h"

namespace {

TEST(AddressGuard, AnAddressHoldsAtMostItsShareOfConnections)
{
    AddressGuard guard;
    guard.limits.maxConnections = 3;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(admitConnection(guard, "10.0.0.1", 0)) << i;
    EXPECT_FALSE(admitConnection(guard, "10.0.0.1", 0));
    EXPECT_TRUE(admitConnection(guard, "10.0.0.2", 0)); // another address is not held up
    releaseConnection(guard, "10.0.0.1", 0);
    EXPECT_TRUE(admitConnection(guard, "10.0.0.1", 0));
    EXPECT_FALSE(admitConnection(guard, "10.0.0.1", 0));
    for (int i = 0; i < 3; ++i)
        releaseConnection(guard, "10.0.0.1", 0);
    releaseConnection(guard, "10.0.0.2", 0);
    releaseConnection(guard, "10.0.0.2", 0); // once too often: nothing
    EXPECT_TRUE(guard.addresses.empty());
}

TEST(AddressGuard, WrongCodesUseUpGuessesThatGrowBack)
{
    AddressGuard guard;
    int64_t now = 1'000'000;
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(mayTryRoomCode(guard, "10.0.0.1", now)) << i;
        countWrongCode(guard, "10.0.0.1", now);
    }
    EXPECT_FALSE(mayTryRoomCode(guard, "10.0.0.1", now));
    EXPECT_TRUE(mayTryRoomCode(guard, "10.0.0.2", now));
    now += 5'900'000; // not quite one earned back
    EXPECT_FALSE(mayTryRoomCode(guard, "10.0.0.1", now));
    now += 200'000;
    EXPECT_TRUE(mayTryRoomCode(guard, "10.0.0.1", now));
    countWrongCode(guard, "10.0.0.1", now);
    EXPECT_FALSE(mayTryRoomCode(guard, "10.0.0.1", now));

    forgetIdleAddresses(guard, now); // the guesser is remembered until its guesses have grown back
    EXPECT_TRUE(guard.addresses.contains("10.0.0.1"));
    EXPECT_FALSE(guard.addresses.contains("10.0.0.2"));
    forgetIdleAddresses(guard, now + 60'000'000);
    EXPECT_TRUE(guard.addresses.empty());
}

} // namespace
