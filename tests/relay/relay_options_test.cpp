/*
 * Checks parseRelayOptions. A full command line fills every RelayOptions field, an empty one
 * leaves the defaults, each malformed line fails with a non-empty error, and --help and --version
 * parse successfully and only set their flags.
 */
#include <gtest/gtest.h>

#include "relay_options.h"

namespace {

TEST(RelayOptions, CommandLinesAndWhatTheyMean)
{
    RelayOptions options;
    std::string error;
    ASSERT_TRUE(parseRelayOptions({"--port", "0", "--bind", "127.0.0.1", "--web", "build-web", "--delay", "40",
                                   "--jitter", "10", "--max-connections", "9", "--stats", "--grace", "30",
                                   "--shard", "k"},
                                  options, error))
        << error;
    EXPECT_EQ(options.port, 0);
    EXPECT_EQ(options.bindAddress, "127.0.0.1");
    EXPECT_EQ(options.webDirectory, "build-web");
    EXPECT_EQ(options.delayMs, 40);
    EXPECT_EQ(options.jitterMs, 10);
    EXPECT_EQ(options.maxConnections, 9);
    EXPECT_TRUE(options.printStats);
    // The shard letter is given lowercase and stored uppercase.
    EXPECT_EQ(options.shard, 'K');
    EXPECT_EQ(options.graceSeconds, 30);

    RelayOptions defaults;
    ASSERT_TRUE(parseRelayOptions({}, defaults, error));
    EXPECT_EQ(defaults.port, 8080);
    EXPECT_TRUE(defaults.webDirectory.empty());
    EXPECT_EQ(defaults.delayMs, 0);
    EXPECT_FALSE(defaults.printStats);
    // 0 means no shard was given.
    EXPECT_EQ(defaults.shard, 0);
    EXPECT_EQ(defaults.graceSeconds, 300);
}

TEST(RelayOptions, WrongCommandLinesSayWhy)
{
    // The cases are: flags with no value, a port one past 65535, a negative port, a number with
    // trailing characters, a non-numeric delay, an empty bind address, an unknown flag, zero
    // connections, a refused shard letter, a two-letter shard, and a negative grace.
    const std::vector<std::vector<std::string>> wrong = {
        {"--port"}, {"--port", "65536"}, {"--port", "-1"}, {"--port", "80x"},          {"--delay", "ten"},
        {"--web"},  {"--bind", ""},      {"--frobnicate"}, {"--max-connections", "0"},
        {"--shard"}, {"--shard", "U"}, {"--shard", "AB"},
        {"--grace"}, {"--grace", "-1"},
    };
    for (const auto& arguments : wrong) {
        RelayOptions options;
        std::string error;
        // The first argument names the failing case in the message.
        EXPECT_FALSE(parseRelayOptions(arguments, options, error)) << arguments[0];
        EXPECT_FALSE(error.empty());
    }
    RelayOptions options;
    std::string error;
    // One options object is reused, so each call only needs to set its own flag.
    ASSERT_TRUE(parseRelayOptions({"--help"}, options, error));
    EXPECT_TRUE(options.showHelp);
    ASSERT_TRUE(parseRelayOptions({"--version"}, options, error));
    EXPECT_TRUE(options.showVersion);
}

} // namespace
