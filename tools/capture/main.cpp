// bounzer-capture: runs the game's real start-up and frame loop on a simulated
// clock (frame N at N x frame-ms) in a hidden window, feeding scripted input
// and writing pictures and a per-frame trace. Same input, same output.
//
//   bounzer-capture [--frames N] [--frame-ms MS] [--input FILE]
//                   [--shot FRAME:FILE.png]... [--trace FILE] [--scale K]
//                   [--record FILE] [--replay FILE]
//                   [--join URL [--sites K] [--hashes] [--room-log FILE] [--rollback] [--moves FILE]
//                    [--nudge-at FRAME] [--hello-after MS] [--ca-file FILE]]
//                   [--replay-room FILE]
//
// --join URL takes part in a room of bounzer-relay as one site
// (ws://HOST:PORT/ makes a new room, whose code is printed, and hosts it once
// K sites, 2 unless said, are in it; ws://HOST:PORT/CODE joins one). Such a
// site steps a frame only once every site's input for it has arrived, so
// sites given scripted inputs all write the same trace. With --rollback it
// plays as the game does instead: on the real clock at the game's fixed step,
// stepping on a guess where a peer's input is late and stepping again when it
// comes, so its trace shows what its screen showed. Either way it ends with a
// line of figures on stdout ("netplay frames=N rollbacks=R ... hash=H", H
// being a hash every site of the room can compare).
// A wss:// URL is checked against the system's certificates and, with
// --ca-file FILE (or the environment's BOUNZER_CA_FILE), one more certificate
// in PEM, for a relay of one's own; a relay that fails the check is refused,
// and the reason printed.
// --moves FILE logs when this site's steering was pressed ("press FRAME US")
// and when each player's paddles began to move on its screen ("moved PLAYER
// FRAME US"), in microseconds of the machine's monotonic clock.
// --nudge-at FRAME (a test aid) moves the ball a little on this site alone at
// that frame, which the room must find out of sync. --hello-after MS (a test
// aid) holds this site's Hello that long once it is in the room, as a slow
// link would. Each change of the room's notice is printed ("notice LINE|...");
// Escape in the input leaves the room, and the exit status tells how the room
// ended (0 left or played out, 1 out of sync, 2 could not join, 3 lost the
// connection).
// --hashes prints
// "hash F HEX" for every confirmed frame F at a multiple of the room's hash
// interval: the shared state's hash before F, as the sites exchange it, for a
// site that keeps no trace (the page) to be held to.
//
// --room-log FILE keeps such a site's log of the shared game (every site's
// confirmed inputs and its own hashes) at the end; --replay-room FILE steps
// such a log again, as the game does when it goes out of sync, up to --frames
// frames, and fails (status 1) at the first frame whose hash differs.
//
// --record FILE writes the frames' inputs as a replay, as bounzer --record
// does (with --join, the shared game's log, as --room-log); --replay FILE
// plays one (a shared game's log as --replay-room does) instead of the clock and the input file, as
// fast as it can, for as many frames as it holds unless --frames says fewer,
// and fails (status 1) where the state's hash differs from the recorded one.
//
// --help prints the usage, --version the version, and each ends.
//
// --scale K draws the picture at K times 640x480, as the game does on a
// screen that holds K whole times the picture; the shots then have that size.
//
// Input lines: "FRAME down|up KEY" (KEY one of Return Escape Left Up Right Down
// 1 2 3 4 a d s w), "FRAME mouse DX DY" or "FRAME focus 0|1" (the application
// loses or regains activation); for pad slot S (0-3), "FRAME pad S plug|unplug",
// "FRAME pad S stick X Y" (-32768..32767) or "FRAME pad S press|release BUTTON"
// (up down left right a b start back), read by the platform; blank lines and lines starting with '#' are
// skipped. Events are handed to the window procedure before that frame, in
// file order. While the application is inactive no frame runs, as in the game,
// and the trace has no line for those frames.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <png.h>

#include "bounzer_version.h"
#ifdef BOUNZER_CAPTURE_JOIN
#include "capture_join.h"
#include "net/relay_client.h"
#include "netplay/netplay.h"
#endif
#include "capture_sound.h"
#include "game/game.h"
#include "platform/platform.h"
#include "render/graphics_device.h"
#include "shell/shell.h"

namespace {

struct InputEvent {
    long frame;
    PlatformMessage message; // MessageOther for mouse motion and pads
    int32_t dx, dy;
    int padSlot = -1;  // a pad's reading instead, as it stands after this line
    PadReading pad{};
};

uint8_t padButtonNamed(const std::string& name)
{
    static const char* const names[] = {"up", "down", "left", "right", "a", "b", "start", "back"};
    for (int i = 0; i < 8; ++i)
        if (name == names[i])
            return uint8_t(1u << i); // PadButton order
    return 0;
}

// A pad line, applied to the slot's reading as the lines before left it.
bool readPadLine(const char* line, long& frame, PadReading (&pads)[maxPads], int& slot)
{
    char word[32], name[32];
    int x, y;
    if (std::sscanf(line, "%ld pad %d %31s", &frame, &slot, word) != 3 || frame < 0 || slot < 0 || slot >= maxPads)
        return false;
    PadReading& pad = pads[slot];
    const std::string action = word;
    if (action == "plug" || action == "unplug") {
        pad = PadReading{};
        pad.connected = action == "plug";
        return true;
    }
    if (action == "stick" && std::sscanf(line, "%*d pad %*d stick %d %d", &x, &y) == 2 && x >= -32768 &&
        x <= 32767 && y >= -32768 && y <= 32767) {
        pad.stickX = int16_t(x);
        pad.stickY = int16_t(y);
        return true;
    }
    uint8_t bit = 0;
    if ((action == "press" || action == "release") && std::sscanf(line, "%*d pad %*d %*s %31s", name) == 1 &&
        (bit = padButtonNamed(name)) != 0) {
        pad.buttons = uint8_t(action == "press" ? pad.buttons | bit : pad.buttons & ~bit);
        return true;
    }
    return false;
}

struct Options {
    long frames = 1;
    uint32_t frameMs = 16;
    std::vector<InputEvent> input;
    std::multimap<long, std::string> shots;
    std::string trace;
    int scale = 1;
    std::string record;
    std::string replay;
    bool framesGiven = false;
    std::string join;
    int sites = 2;
    bool hashes = false;
    std::string roomLog;    // --room-log: where a joined site keeps its log of the game
    std::string replayRoom; // --replay-room: a log to step again
    bool rollback = false;
    long nudgeAt = -1;
    long helloAfterMs = 0; // --hello-after
    std::string moves;
    std::string caFile; // --ca-file: one more certificate to trust for wss://
};

const char* const usage =
    "usage: bounzer-capture [--frames N] [--frame-ms MS] [--input FILE] [--shot FRAME:FILE.png]...\n"
    "                       [--trace FILE] [--scale K] [--record FILE | --replay FILE]\n"
    "                       [--join URL [--sites K] [--hashes] [--room-log FILE] [--rollback] [--moves FILE]\n"
    "                        [--nudge-at FRAME]]\n"
    "                       [--replay-room FILE]\n"
    "Runs the game's start-up and frames on a simulated clock in a hidden window; the same input gives the\n"
    "same output, byte for byte.\n"
    "  --frames N          run N frames (default 1; a replay: as many as it holds)\n"
    "  --frame-ms MS       frame N at N x MS milliseconds (default 16)\n"
    "  --input FILE        scripted input: lines FRAME down|up KEY, FRAME mouse DX DY, FRAME focus 0|1,\n"
    "                      FRAME pad S plug|unplug, FRAME pad S stick X Y, FRAME pad S press|release BUTTON\n"
    "  --shot FRAME:FILE   write that frame's picture as a PNG file (repeatable)\n"
    "  --trace FILE        write one line of the game's state per frame\n"
    "  --scale K           draw at K times 640x480 (1 to 8); the trace does not change\n"
    "  --record FILE       write the frames' inputs as a replay\n"
    "  --replay FILE       play a replay, failing where the state's hash differs from the recorded one\n"
    "  --join URL          be a site of a room of bounzer-relay: ws://HOST:PORT/ makes a room (its code is\n"
    "                      printed) and hosts it once K sites (--sites, default 2) are in, ws://HOST:PORT/CODE\n"
    "                      joins one; --rollback plays on the real clock as the game does, --hashes prints\n"
    "                      the shared state's hashes, --room-log and --moves keep logs of the game\n"
    "  --replay-room FILE  step a room's log again, failing at the first frame whose hash differs\n"
    "  --help              show this and end\n"
    "  --version           show the version and end\n";

[[noreturn]] void fail(const std::string& why)
{
    std::fprintf(stderr, "bounzer-capture: %s\n", why.c_str());
    std::exit(2);
}

long parseCount(const char* text, const char* what)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0)
        fail(std::string("bad ") + what + ": " + text);
    return value;
}

uint32_t keyNamed(const std::string& name)
{
    static const struct {
        const char* name;
        uint32_t key;
    } keys[] = {
        {"Return", KeyReturn}, {"Escape", KeyEscape}, {"Left", KeyLeft}, {"Up", KeyUp}, {"Right", KeyRight},
        {"Down", KeyDown},     {"1", Key1},           {"2", Key2},       {"3", Key3},   {"4", Key4},
        {"a", KeyA},           {"d", KeyD},           {"s", KeyS},       {"w", KeyW},
    };
    for (const auto& k : keys)
        if (name == k.name)
            return k.key;
    return KeyNone;
}

void readInput(const std::string& path, std::vector<InputEvent>& events)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        fail("cannot read " + path);
    char line[256];
    int number = 0;
    PadReading pads[maxPads]{};
    while (std::fgets(line, sizeof line, file)) {
        ++number;
        const std::string where = path + ":" + std::to_string(number);
        char word[32], key[32];
        long frame;
        int dx, dy;
        if (line[0] == '#' || std::strspn(line, " \t\r\n") == std::strlen(line))
            continue;
        int active;
        int slot;
        if (std::strstr(line, " pad ") != nullptr) {
            if (!readPadLine(line, frame, pads, slot))
                fail(where + ": expected FRAME pad SLOT plug|unplug, stick X Y or press|release BUTTON");
            events.push_back({frame, {MessageOther, 0}, 0, 0, slot, pads[slot]});
        } else if (std::sscanf(line, "%ld mouse %d %d", &frame, &dx, &dy) == 3 && frame >= 0) {
            events.push_back({frame, {MessageOther, 0}, dx, dy});
        } else if (std::sscanf(line, "%ld focus %d", &frame, &active) == 2 && frame >= 0 &&
                   (active == 0 || active == 1)) {
            events.push_back({frame, {MessageActivateApp, uint32_t(active)}, 0, 0});
        } else if (std::sscanf(line, "%ld %31s %31s", &frame, word, key) == 3 && frame >= 0 &&
                   (std::strcmp(word, "down") == 0 || std::strcmp(word, "up") == 0)) {
            const uint32_t code = keyNamed(key);
            if (code == KeyNone)
                fail(where + ": unknown key " + key);
            events.push_back({frame, {std::strcmp(word, "down") == 0 ? MessageKeyDown : MessageKeyUp, code}, 0, 0});
        } else {
            fail(where + ": expected FRAME down|up KEY, FRAME mouse DX DY or FRAME focus 0|1");
        }
    }
    std::fclose(file);
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
}

Options parseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--version") {
            std::puts("bounzer-capture " BOUNZER_VERSION);
            std::exit(0);
        }
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (arg == "--hashes") {
            o.hashes = true;
            continue;
        }
        if (arg == "--rollback") {
            o.rollback = true;
            continue;
        }
        if (i + 1 >= argc)
            fail("missing value after " + arg);
        const char* value = argv[++i];
        if (arg == "--frames") {
            o.frames = parseCount(value, "frame count");
            o.framesGiven = true;
        } else if (arg == "--record") {
            o.record = value;
        } else if (arg == "--replay") {
            o.replay = value;
        } else if (arg == "--join") {
            o.join = value;
        } else if (arg == "--room-log") {
            o.roomLog = value;
        } else if (arg == "--replay-room") {
            o.replayRoom = value;
        } else if (arg == "--hello-after") {
            o.helloAfterMs = parseCount(value, "milliseconds");
        } else if (arg == "--nudge-at") {
            o.nudgeAt = parseCount(value, "frame");
        } else if (arg == "--moves") {
            o.moves = value;
        } else if (arg == "--ca-file") {
            o.caFile = value;
        } else if (arg == "--sites") {
            o.sites = static_cast<int>(parseCount(value, "site count"));
            if (o.sites < 1 || o.sites > 3)
                fail(std::string("sites must be 1 to 3, got ") + value);
        } else if (arg == "--frame-ms") {
            o.frameMs = static_cast<uint32_t>(parseCount(value, "frame length"));
        } else if (arg == "--input") {
            readInput(value, o.input);
        } else if (arg == "--shot") {
            const char* colon = std::strchr(value, ':');
            if (!colon || colon[1] == '\0')
                fail(std::string("expected FRAME:FILE.png, got ") + value);
            o.shots.emplace(parseCount(std::string(value, colon).c_str(), "shot frame"), colon + 1);
        } else if (arg == "--trace") {
            o.trace = value;
        } else if (arg == "--scale") {
            o.scale = static_cast<int>(parseCount(value, "scale"));
            if (o.scale < 1 || o.scale > 8)
                fail(std::string("scale must be 1 to 8, got ") + value);
        } else {
            fail("unknown option " + arg);
        }
    }
    if (!o.replay.empty() && !o.input.empty())
        fail("--replay and --input cannot go together");
    if (!o.join.empty() && !o.replay.empty())
        fail("--join does not go with --replay");
    if (!o.join.empty() && !o.record.empty()) {
        if (!o.roomLog.empty())
            fail("--record and --room-log both keep a joined game's log: give one");
        o.roomLog = o.record; // a shared game's replay is its log
        o.record.clear();
    }
    if (o.hashes && o.join.empty())
        fail("--hashes goes with --join");
    if (!o.roomLog.empty() && o.join.empty())
        fail("--room-log goes with --join");
    if (!o.replayRoom.empty() && (!o.join.empty() || !o.replay.empty() || !o.record.empty()))
        fail("--replay-room goes with neither --join, --replay nor --record");
    if (o.join.empty() && (o.rollback || o.nudgeAt >= 0 || !o.moves.empty() || o.helloAfterMs > 0 || !o.caFile.empty()))
        fail("--rollback, --moves, --nudge-at, --hello-after and --ca-file need --join");
    if (!o.caFile.empty()) {
        FILE* readable = std::fopen(o.caFile.c_str(), "r");
        if (!readable)
            fail("cannot read the certificate " + o.caFile);
        std::fclose(readable);
    }
    return o;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * width * 4));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

// The trace line of the frame just run; hitRate is the hit effect's playback
// rate (samples per second) as the frame left it; control is each player's
// controller (0 arrows, 1 W/A/S/D, 2 mouse, 3 the computer), which is how a
// shared game shows who took over a site that left.
std::string traceLine(long frame, uint32_t hitRate)
{
    // Fixed buffers: effect indices are single digits, at most maxEffects of them.
    char effects[2 * FrameEvents::maxEffects + 2] = "-";
    const int kept = std::min(frameEvents.effectCount, FrameEvents::maxEffects);
    for (int i = 0, at = 0; i < kept; ++i)
        at += std::snprintf(effects + at, sizeof effects - static_cast<size_t>(at), i ? ",%d" : "%d",
                            frameEvents.effects[i]);
    char music[16] = "-";
    if (frameEvents.musicStarted >= 0)
        std::snprintf(music, sizeof music, "%d", frameEvents.musicStarted);
    // The rate of this frame's hit, the last one when there were several.
    char hit[16] = "-";
    if (std::find(frameEvents.effects, frameEvents.effects + kept, EffectHit) != frameEvents.effects + kept)
        std::snprintf(hit, sizeof hit, "%u", hitRate);
    const Vector3& b = gameState.ballPosition;
    char line[512];
    std::snprintf(line, sizeof line,
                  "frame=%ld ms=%d level=%d score=%d,%d,%d ball=%.6g,%.6g,%.6g gameover=%.6g "
                  "effects=%s music=%s hitrate=%s control=%d,%d,%d\n",
                  frame, gameState.frameMs, static_cast<int>(gameState.menuLevel), gameState.playerScore[0],
                  gameState.playerScore[1], gameState.playerScore[2], static_cast<double>(b.x),
                  static_cast<double>(b.y), static_cast<double>(b.z),
                  static_cast<double>(gameState.gameOverTimer), effects, music, hit, gameState.playerControl[0],
                  gameState.playerControl[1], gameState.playerControl[2]);
    return line;
}

// The game's platform with the clock, the sound and the message boxes of a
// capture: time only moves when the next frame is due, nothing is heard, and
// nothing waits for a click.
struct CapturePlatform : SdlPlatform {
    explicit CapturePlatform(int scale) : SdlPlatform(SdlWindowHidden), scale(scale) {}

    // The device's back buffer follows the window in whole factors of 640x480.
    WindowResult createWindow() override
    {
        const WindowResult result = SdlPlatform::createWindow();
        if (result == WindowCreated && scale > 1)
            resizeWindow(640 * scale, 480 * scale);
        return result;
    }

    void messageBox(const char* text, const char*) override { std::fprintf(stderr, "bounzer-capture: %s\n", text); }
    uint32_t milliseconds() override { return clock; }
    SoundDevice* createSoundDevice() override { return &sound; }
    void releaseSoundDevice(SoundDevice*) override {}

    int scale;
    uint32_t clock = 0;
    CaptureSoundDevice sound;
};

} // namespace

int main(int argc, char** argv)
{
    Options options = parseOptions(argc, argv);
#ifdef BOUNZER_CAPTURE_JOIN
    if (!options.replay.empty() && isRoomLogFile(options.replay)) {
        options.replayRoom = options.replay; // a shared game's replay: its log
        options.replay.clear();
        if (!options.framesGiven)
            options.frames = LONG_MAX;
    }
#endif
    if (!options.replay.empty()) {
        std::string message;
        const int frames = startPlayback(options.replay.c_str(), message);
        if (frames < 0)
            fail(options.replay + ": " + message);
        if (!message.empty())
            std::fprintf(stderr, "bounzer-capture: %s: %s; playing its %d whole frames\n", options.replay.c_str(),
                         message.c_str(), frames);
        if (!options.framesGiven || options.frames > frames)
            options.frames = frames;
    }
    if (!options.record.empty() && !startRecording(options.record.c_str()))
        fail("cannot write " + options.record);

    FILE* trace = nullptr;
    if (!options.trace.empty() && !(trace = std::fopen(options.trace.c_str(), "w")))
        fail("cannot write " + options.trace);
    if (trace)
        std::setvbuf(trace, nullptr, _IOLBF, 0); // a reader can follow a running capture

    CapturePlatform platform(options.scale);
    if (!startUp(platform))
        return 1;
    if (!graphicsDevice) {
        shutDown();
        fail("no graphics device");
    }

    size_t next = 0;
    int status = 0;
    // The frame's scripted events, handed to the window procedure before it.
    auto feedEvents = [&](long frame) {
        clearFrameEvents();
        platform.clock = static_cast<uint32_t>(frame) * options.frameMs;
        for (; next < options.input.size() && options.input[next].frame <= frame; ++next) {
            const InputEvent& e = options.input[next];
            if (e.padSlot >= 0)
                notePadReading(e.padSlot, e.pad);
            else if (e.message.message == MessageOther)
                platform.addMouseMotion(e.dx, e.dy);
            else
                windowProc(e.message.message, e.message.wParam);
        }
    };
    auto writeShots = [&](long frame) {
        const auto shots = options.shots.equal_range(frame);
        for (auto s = shots.first; s != shots.second; ++s) {
            std::vector<uint8_t> rgba;
            int width = 0, height = 0;
            if (!platform.readBackBuffer(rgba, width, height) || !writePng(s->second, rgba, width, height)) {
                std::fprintf(stderr, "bounzer-capture: cannot write %s\n", s->second.c_str());
                status = 1;
            }
        }
    };
    auto writeTrace = [&](long frame) {
        if (trace)
            std::fputs(traceLine(frame, platform.sound.frequencyOf(EffectHit)).c_str(), trace);
    };
    if (!options.join.empty()) {
#ifdef BOUNZER_CAPTURE_JOIN
        if (!options.caFile.empty())
            setRelayCaFile(options.caFile);
        const int joined = runJoinedCapture({options.join, options.sites, options.frames, options.roomLog, options.rollback,
                                             options.nudgeAt, options.moves, options.helloAfterMs},
                                            feedEvents, [&](long frame) {
            writeTrace(frame);
            writeShots(frame);
            // Every frame stepped here is confirmed: the state now is the one before the next.
            if (options.hashes && (frame + 1) % hashIntervalFrames == 0) {
                std::printf("hash %ld %016llx\n", frame + 1, static_cast<unsigned long long>(hashSharedState(gameState)));
                std::fflush(stdout);
            }
        });
        status = joined != 0 ? joined : status;
#else
        fail("--join needs a build with the relay's client (libwebsockets)");
#endif
    }
    if (!options.replayRoom.empty()) {
#ifdef BOUNZER_CAPTURE_JOIN
        const int replayed = replayRoomCapture(options.replayRoom, options.frames, [&](long frame) {
            writeTrace(frame);
            writeShots(frame);
        });
        status = replayed != 0 ? replayed : status;
#else
        fail("--replay-room needs a build with the relay's client (libwebsockets)");
#endif
    }
    for (long frame = 0; options.join.empty() && options.replayRoom.empty() && frame < options.frames; ++frame) {
        feedEvents(frame);
        if (runControl.quitFlags.load() != 0)
            break; // the game thread would have left its loop
        // While inactive the game thread only polls; the picture stays as it was.
        if (runControl.windowActive.load() != 0) {
            FrameInput input = readFrameInput();
            if (playingBack() && !nextPlaybackFrame(input, false))
                break;
            const FrameOutcome outcome = runFrame(input);
            recordFrame(input, outcome);
            if (outcome == FrameEndedRun)
                break;
            const long outOfStep = playingBack() ? playbackOutOfStep() : -1;
            if (outOfStep >= 0) {
                std::fprintf(stderr, "bounzer-capture: the replay went out of step at frame %ld\n", outOfStep);
                status = 1;
                break;
            }
            writeTrace(frame);
        }
        writeShots(frame);
    }
    if (trace && std::fclose(trace) != 0)
        status = 1;
    if (!stopRecording()) {
        std::fprintf(stderr, "bounzer-capture: cannot write %s\n", options.record.c_str());
        status = 1;
    }
    shutDown();
    return status;
}
