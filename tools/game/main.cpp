// bounzer: the game.
//
//   bounzer [--window] [--record FILE | --replay FILE | --join URL [--ca-file FILE] [--record FILE]]
//
// It opens full screen, or with --window in a window; F11 or Alt+Enter
// switches between the two while it runs. --record writes every frame's input
// to a replay file as the game is played; --replay plays such a file back at
// its own pace, with music and effects, and ends at its end (Escape leaves
// early). --join plays one game shared with others through bounzer-relay:
// ws://HOST:PORT/ makes a new room and hosts it (its code is shown and
// printed), ws://HOST:PORT/CODE joins one; wss:// alike, the relay's
// certificate checked against the system's and, with --ca-file or the
// environment's BOUNZER_CA_FILE, one more; with --record the shared game is kept as its log, which
// --replay plays back like any replay. Escape leaves the room from
// anywhere the shared game has no use for it, and the exit status then tells
// how the room ended (netplay/room.h's table, which --help lists). --help prints the usage, --version the version; any other argument,
// or a file that is no replay of this build's rules, is refused with one line
// and status 2. SIGTERM, SIGINT and SIGHUP end it as closing its window does,
// in any phase, with status 128 plus the signal's number; a second SIGINT ends
// it at once.
#include <cstdio>
#include <cstring>
#include <string>

#include "bounzer_version.h"
#include "platform/platform.h"
#include "shell/shell.h"
#ifdef BOUNZER_JOIN
#include "join/join.h"
#include "net/relay_client.h"
#endif

namespace {

const char* const usage = "usage: bounzer [--window] [--record FILE | --replay FILE | --join URL [--ca-file FILE] [--record FILE]]\n"
                          "A 3D paddle-and-ball game.\n"
                          "  --window         start in a window rather than full screen\n"
                          "  --record FILE    write the game to FILE as it is played, to watch again\n"
                          "                   (a shared game too, the others' players included)\n"
                          "  --replay FILE    watch a recorded game again (Escape leaves early)\n"
                          "  --join URL       play with others through bounzer-relay: ws://HOST:PORT/ makes\n"
                          "                   a room and shows its code, ws://HOST:PORT/CODE joins it;\n"
                          "                   wss:// alike, checking the relay's certificate\n"
                          "  --ca-file FILE   also trust this certificate (PEM) for wss://, for a relay of\n"
                          "                   one's own (or set BOUNZER_CA_FILE)\n"
                          "  --help           show this and end\n"
                          "  --version        show the version and end\n"
                          "While it runs, F11 or Alt+Enter switches between full screen and a window.\n"
                          "Exit status: 0 the game was closed, left through BYE or a room left by choice\n"
                          "(Escape); 1 it could not start, or a replay or a shared game went out of step;\n"
                          "2 a wrong option or file, or a room that could not be joined; 3 the connection\n"
                          "to the room was lost; 128 + N signal N.\n";

int refuse(const std::string& why)
{
    std::fprintf(stderr, "bounzer: %s\n", why.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool windowed = false;
    const char* recordPath = nullptr;
    const char* replayPath = nullptr;
    const char* joinAddress = nullptr;
    const char* caFile = nullptr;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--window") == 0) {
            windowed = true;
        } else if (std::strcmp(argv[i], "--record") == 0 && hasValue) {
            recordPath = argv[++i];
        } else if (std::strcmp(argv[i], "--replay") == 0 && hasValue) {
            replayPath = argv[++i];
        } else if (std::strcmp(argv[i], "--join") == 0 && hasValue) {
            joinAddress = argv[++i];
        } else if (std::strcmp(argv[i], "--ca-file") == 0 && hasValue) {
            caFile = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("bounzer " BOUNZER_VERSION);
            return 0;
        } else if (std::strcmp(argv[i], "--record") == 0 || std::strcmp(argv[i], "--replay") == 0 ||
                   std::strcmp(argv[i], "--join") == 0 || std::strcmp(argv[i], "--ca-file") == 0) {
            return refuse(std::string(argv[i]) + " needs a value (bounzer --help lists the options)");
        } else {
            return refuse(std::string("unknown option '") + argv[i] + "' (bounzer --help lists the options)");
        }
    }
    if (recordPath && replayPath)
        return refuse("--record and --replay cannot go together");
    if (joinAddress && replayPath)
        return refuse("--join does not go with --replay");
    if (caFile && !joinAddress)
        return refuse("--ca-file goes with --join");
    if (caFile) {
        FILE* readable = std::fopen(caFile, "r");
        if (!readable)
            return refuse(std::string("cannot read the certificate ") + caFile);
        std::fclose(readable);
    }
#ifndef BOUNZER_JOIN
    if (joinAddress)
        return refuse("--join needs a build with the relay's client (libwebsockets)");
#endif
#ifdef BOUNZER_JOIN
    // A shared game's replay is its log, which the game thread of a shared
    // game steps; a shared game records its log at its end.
    const bool sharedReplay = replayPath && isSharedReplayFile(replayPath);
    if (joinAddress && recordPath) {
        setJoinRecording(recordPath);
        recordPath = nullptr;
    }
#else
    const bool sharedReplay = false;
#endif
    if (replayPath && !sharedReplay) {
        std::string message;
        const int frames = startPlayback(replayPath, message);
        if (frames < 0)
            return refuse(std::string(replayPath) + ": " + message);
        if (!message.empty())
            std::fprintf(stderr, "bounzer: %s: %s; playing its %d whole frames\n", replayPath, message.c_str(), frames);
    }
    if (recordPath && !startRecording(recordPath))
        return refuse(std::string("cannot write ") + recordPath);

    // Before SDL or the devices start any thread of their own.
    catchStopSignals();
    int status = 0;
    {
        SdlPlatform platform(SdlWindowShown);
        if (windowed)
            platform.startWindowed();
#ifdef BOUNZER_JOIN
        if (joinAddress) {
            if (caFile)
                setRelayCaFile(caFile);
            setJoinAddress(joinAddress);
            status = runProgram(platform, joinThread);
        } else if (sharedReplay) {
            setSharedReplay(replayPath);
            status = runProgram(platform, sharedReplayThread);
        } else {
            status = runProgram(platform);
        }
#else
        status = runProgram(platform);
#endif
    }
    releaseStopSignals();
    if (!stopRecording()) {
        std::fprintf(stderr, "bounzer: the recording %s could not be written whole\n", recordPath);
        status = status == 0 ? 1 : status;
    }
    return stopSignal() != 0 ? stopSignalExitStatus(stopSignal()) : status;
}
