// The stop signals: noted without ending the program, the wake hook run, a
// message box's process ended, a second SIGINT fatal. Each case runs in a
// child of its own (a death test), as it changes the process's signal actions.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "platform/stop_signals.h"

namespace {

std::atomic<int> wakes{0};

void countWake()
{
    wakes.fetch_add(1);
}

// Waits for what is checked, looking again for up to half a minute, however
// busy the machine.
template <typename Check>
bool awaited(Check check)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!check()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A stand-in for a message box's process: it waits until it is killed.
pid_t startBoxProcess()
{
    const pid_t pid = fork();
    if (pid == 0) {
        for (;;)
            pause();
    }
    return pid;
}

// Whether the box's process ended by SIGKILL within the limit; it is killed anyway.
bool boxProcessKilled(pid_t pid)
{
    int status = 0;
    const bool ended = awaited([&] { return waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return ended && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class StopSignals : public testing::TestWithParam<int> {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

} // namespace

TEST_P(StopSignals, AreNotedAndTheProgramGoesOn)
{
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            if (!catchStopSignals())
                std::_Exit(3);
            if (stopSignal() != 0)
                std::_Exit(4);
            raise(signal);
            const int noted = stopSignal();
            releaseStopSignals();
            std::_Exit(noted == signal ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
}

TEST_P(StopSignals, RunTheWakeHook)
{
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            catchStopSignals();
            setStopWake(countWake);
            raise(signal);
            const bool woken = awaited([] { return wakes.load() == 1; });
            setStopWake(nullptr);
            releaseStopSignals();
            std::_Exit(woken ? 0 : 6);
        },
        testing::ExitedWithCode(0), "");
}

TEST_P(StopSignals, EndTheProcessOfAMessageBox)
{
    const int signal = GetParam();
    EXPECT_EXIT(
        {
            catchStopSignals();
            const pid_t box = startBoxProcess();
            messageBoxOpening();
            raise(signal);
            const bool killed = boxProcessKilled(box);
            messageBoxClosed();
            releaseStopSignals();
            std::_Exit(killed ? 0 : 7);
        },
        testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(TermIntHup, StopSignals, testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(StopSignal, ThatCameEarlierWakesAHookSetLater)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            catchStopSignals();
            raise(SIGTERM);
            setStopWake(countWake);
            const bool woken = wakes.load() >= 1;
            setStopWake(nullptr);
            releaseStopSignals();
            std::_Exit(woken ? 0 : 6);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StopSignal, EndsABoxWhoseProcessStartsAfterIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            catchStopSignals();
            setStopWake(countWake);
            messageBoxOpening();
            raise(SIGHUP);
            // The watcher has taken the signal before the box's process exists.
            if (!awaited([] { return wakes.load() >= 1; }))
                std::_Exit(6);
            const pid_t box = startBoxProcess();
            const bool killed = boxProcessKilled(box);
            messageBoxClosed();
            setStopWake(nullptr);
            releaseStopSignals();
            std::_Exit(killed ? 0 : 7);
        },
        testing::ExitedWithCode(0), "");
}

TEST(StopSignal, ASecondSigintEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            catchStopSignals();
            raise(SIGINT);
            raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST(StopSignal, SigintAfterAnotherStopSignalEndsAtOnce)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            catchStopSignals();
            raise(SIGTERM);
            raise(SIGINT);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGINT), "");
}

TEST(StopSignal, ExitStatusIs128PlusTheSignal)
{
    EXPECT_EQ(143, stopSignalExitStatus(SIGTERM));
    EXPECT_EQ(130, stopSignalExitStatus(SIGINT));
    EXPECT_EQ(129, stopSignalExitStatus(SIGHUP));
}
