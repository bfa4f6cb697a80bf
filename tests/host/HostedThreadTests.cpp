// What a host thread does to the plug-in while the plug-in's own message
// thread runs. On Linux, JUCE's VST3 wrapper services the plug-in's messages
// and timers on a thread of its own until a host attaches its run loop, so a
// host that builds or drives an instance on its own thread shares the instance
// with that thread.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace
{
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::nanoseconds;
    using Clock = std::chrono::steady_clock;

    timespec timespecOf (nanoseconds time)
    {
        return { (time_t) (time.count() / 1'000'000'000), (long) (time.count() % 1'000'000'000) };
    }

    // How long the stalled thread sleeps; the signal handler can reach nothing
    // but a variable like this.
    timespec stallLength {};

    void stallThisThread (int)
    {
        const int savedErrno = errno;
        auto left = stallLength;

        while (nanosleep (&left, &left) == -1 && errno == EINTR) {}

        errno = savedErrno;
    }

    /** Stalls the thread that made it, once, at a chosen time after start(), the
        way a thread on a machine with far more runnable threads than cores is
        held off its core in the middle of whatever it is doing. A POSIX timer
        aimed at this thread alone sends the signal that stalls it, so the other
        threads of the process run on meanwhile. */
    class Stall
    {
    public:
        explicit Stall (milliseconds length)
        {
            stallLength = timespecOf (length);

            struct sigaction action {};
            action.sa_handler = stallThisThread;
            action.sa_flags = SA_RESTART;
            sigemptyset (&action.sa_mask);
            sigaction (signalNumber(), &action, &previousAction);

            sigevent event {};
            event.sigev_notify = SIGEV_THREAD_ID;
            event.sigev_signo = signalNumber();
            event._sigev_un._tid = gettid();
            created = timer_create (CLOCK_MONOTONIC, &event, &timer) == 0;
        }

        ~Stall()
        {
            if (created)
                timer_delete (timer);

            sigaction (signalNumber(), &previousAction, nullptr);
        }

        bool isReady() const noexcept { return created; }

        void start (nanoseconds after) { arm (timespecOf (std::max (after, nanoseconds (1)))); }
        void cancel() { arm ({}); }

    private:
        static int signalNumber() { return SIGRTMIN + 3; }

        void arm (timespec after)
        {
            itimerspec when {};
            when.it_value = after;
            timer_settime (timer, 0, &when, nullptr);
        }

        struct sigaction previousAction {};
        timer_t timer {};
        bool created = false;

        JUCE_DECLARE_NON_COPYABLE (Stall)
    };

    /** The plug-in's parameters that its state blob holds without a value. */
    juce::StringArray parametersWithoutValue (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation (blob);

        juce::StringArray without;
        int count = 0;

        hosted::withPluginXml (blob, [&] (juce::XmlElement& xml)
        {
            for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
            {
                ++count;

                if (! param->hasAttribute ("value"))
                    without.add (param->getStringAttribute ("id"));
            }
        });

        EXPECT_EQ (count, 36);
        return without;
    }
} // namespace

// The first instance keeps the plug-in's message thread and its timers
// running. The others are built on the test's thread, which is not the
// plug-in's message thread. A few are built at full speed; then, round by
// round, one is stalled for longer than a timer period (100 ms) at a point a
// little further into its construction each time, so that any timer that can
// fire in the middle of the construction does fire there in some round. A
// parameter tree's first timer firing before the tree is whole walks the
// parameter table while it is being filled and writes to value trees that do
// not exist yet: those values are missing from the state blob (and JUCE
// asserts).
TEST (HostedPlugin, InstancesBuiltWhileAnotherInstanceRunsItsTimersComeOutWhole)
{
    const auto description = hosted::describe();
    juce::VST3PluginFormat format;
    juce::String error;

    const auto running = format.createInstanceFromDescription (description, 44100.0, 512, error);
    ASSERT_NE (running, nullptr) << error;

    const auto build = [&]
    {
        auto instance = format.createInstanceFromDescription (description, 44100.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    };

    // How long building takes here, unhindered: the stall points are fractions of it.
    auto buildTime = Clock::duration::max();

    for (int i = 0; i < 3; ++i)
    {
        const auto started = Clock::now();
        const auto instance = build();
        buildTime = std::min (buildTime, Clock::now() - started);

        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (parametersWithoutValue (*instance), juce::StringArray());
    }

    Stall stall (milliseconds (110));
    ASSERT_TRUE (stall.isReady());

    // Here the parameter tree is built somewhere between 6% and 20% of the way.
    for (int percent = 6; percent <= 20; ++percent)
    {
        stall.start (duration_cast<nanoseconds> (buildTime) * percent / 100);
        const auto instance = build();
        stall.cancel();

        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (parametersWithoutValue (*instance), juce::StringArray()) << "stalled " << percent << "% of the way";
    }
}
