/*
 * Reads argv-style arguments left to right into RelayOptions, changing nothing outside it: bare
 * flags set a bool, and options with a value take the next argument and move the index past it.
 * Whole numbers go through readNumber against a range per option, from a table in
 * parseRelayOptions or in readOperatorOption, whose NotMine, Read and Wrong results let the main
 * loop fall through to its next check. The first bad argument stops parsing with a one-line error,
 * and an option given twice keeps its last value.
 */
#include "relay_options.h"

#include <charconv>

#include "net/room_code.h"

namespace {

// The end must reach the whole text, so "80x", an empty string, a leading space or a number too
// big for int fail; a leading minus parses but then meets the range check. value is written only
// on success.
bool readNumber(const std::string& text, int low, int high, int& value)
{
    int parsed = 0;
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (status != std::errc() || end != text.data() + text.size() || parsed < low || parsed > high)
        return false;
    value = parsed;
    return true;
}

// NotMine lets the caller try other options; Wrong means error is already filled.
enum OptionRead { NotMine, Read, Wrong };

// The options an operator runs a relay with: stopping, and what one address may do. At arguments[i]; moves i
// past a value it reads.
OptionRead readOperatorOption(const std::vector<std::string>& arguments, size_t& i, RelayOptions& options,
                              std::string& error)
{
    struct Numeric {
        const char* name;
        int* value;
        int low, high;
    };
    // --grace allows a day at most; --max-per-address needs at least one connection.
    const Numeric numbers[] = {{"--grace", &options.graceSeconds, 0, 86400},
                               {"--max-per-address", &options.maxPerAddress, 1, 1000000}};
    const std::string& name = arguments[i];
    if (name == "--behind-proxy") {
        options.behindProxy = true;
        return Read;
    }
    for (const Numeric& number : numbers) {
        if (name != number.name)
            continue;
        // The size check comes first, so an option at the end of the line is reported and nothing
        // past the arguments is read; ++i moves onto the value only when it exists.
        if (i + 1 >= arguments.size() || !readNumber(arguments[++i], number.low, number.high, *number.value)) {
            error = name + " needs a whole number from " + std::to_string(number.low) + " to " +
                    std::to_string(number.high);
            return Wrong;
        }
        return Read;
    }
    return NotMine;
}

} // namespace

bool parseRelayOptions(const std::vector<std::string>& arguments, RelayOptions& options, std::string& error)
{
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        if (name == "--version") {
            options.showVersion = true;
            continue;
        }
        if (name == "--stats") {
            options.printStats = true;
            continue;
        }
        if (name == "--help" || name == "-h") {
            options.showHelp = true;
            continue;
        }
        struct Numeric {
            const char* name;
            int* value;
            int low, high;
        };
        // Port 0 is allowed, and asks for a free port.
        const Numeric numbers[] = {{"--port", &options.port, 0, 65535},
                                   {"--delay", &options.delayMs, 0, 10000},
                                   {"--jitter", &options.jitterMs, 0, 10000},
                                   {"--max-connections", &options.maxConnections, 1, 1000000}};
        // name was bound before ++i, so it still names the option after its value is consumed and
        // the loop goes on comparing it against the remaining entries.
        bool known = false;
        for (const Numeric& number : numbers) {
            if (name != number.name)
                continue;
            known = true;
            if (i + 1 >= arguments.size() || !readNumber(arguments[++i], number.low, number.high, *number.value)) {
                error = name + " needs a whole number from " + std::to_string(number.low) + " to " +
                        std::to_string(number.high);
                return false;
            }
        }
        if (known)
            continue;
        if (name == "--shard") {
            // The letter is checked by parseShardLetter, which also stores it; i moves past the
            // value only after it is accepted.
            if (i + 1 >= arguments.size() || !parseShardLetter(arguments[i + 1], options.shard)) {
                error = "--shard needs one letter of the room codes (0-9 and A-Z but I, L, O and U)";
                return false;
            }
            ++i;
            continue;
        }
        if (OptionRead read = readOperatorOption(arguments, i, options, error); read != NotMine) {
            if (read == Wrong)
                return false;
            continue;
        }
        if (name == "--web" || name == "--bind") {
            // Only a missing or empty value is refused; any other following argument, even one
            // starting with --, is taken as the folder or address.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                error = name + (name == "--web" ? " needs a folder" : " needs an address");
                return false;
            }
            (name == "--web" ? options.webDirectory : options.bindAddress) = arguments[++i];
            continue;
        }
        // Anything unmatched ends parsing, including a bare argument that is not an option.
        error = "unknown option " + name + " (see --help)";
        return false;
    }
    return true;
}

const char* relayUsage()
{
    return "usage: bounzer-relay [--port P] [--bind ADDRESS] [--web DIR] [--delay MS] [--jitter MS]\n"
           "                     [--max-connections N] [--stats] [--grace SECONDS] [--shard K]\n"
           "                     [--max-per-address N] [--behind-proxy] [--version] [--help]\n"
           "Holds rooms of up to 3 sites and forwards their binary messages within each room.\n"
           "  ws://HOST:P/       a new room with a fresh code (also /new)\n"
           "  ws://HOST:P/CODE   joins the room CODE\n"
           "  --port P           port to listen on, 0 picks a free one (default 8080); the port is printed\n"
           "  --bind ADDRESS     listen on this address only (default: every interface)\n"
           "  --web DIR          also serve the files of DIR over HTTP on the same port (the browser build)\n"
           "  --delay MS         hold every message MS milliseconds before passing it on (testing)\n"
           "  --jitter MS        plus a uniform 0..MS milliseconds, keeping each site's order (testing)\n"
           "  --max-connections N  at most N WebSocket connections at once (default 4096)\n"
           "  --stats            on the way out, print how long messages waited in the relay\n"
           "Running it for players (GET /healthz and /metrics on the same port):\n"
           "  --shard K          every room code this relay draws begins with K, one of the code's\n"
           "                     characters, for a balancer in front of many relays (deploy/haproxy)\n"
           "  --grace SECONDS    on SIGTERM, take no new room and end when the last room ends or after\n"
           "                     SECONDS (default 300); a second SIGTERM ends at once\n"
           "  --max-per-address N  at most N connections from one client address (default 32)\n"
           "  --behind-proxy     take the client's address from the last X-Forwarded-For entry (set only\n"
           "                     when a balancer in front sets that header; anyone could send it)\n";
}
