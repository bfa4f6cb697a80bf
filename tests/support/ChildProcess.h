#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <thread>
#include <utility>

/** Running one case of a test in a forked child with a time limit and a
    memory ceiling, so that a case that would crash, hang or eat all memory
    fails on its own instead of taking the whole test process with it.

    The child runs only the calling thread, so what it runs must not need
    the others (JUCE's timers, the message loop): plain functions over
    files and bytes. */
namespace child_process
{
    struct Outcome
    {
        enum class End { passed, failed, crashed, timedOut } end = End::failed;
        int signal = 0;

        bool passed() const noexcept { return end == End::passed; }

        friend std::ostream& operator<< (std::ostream& out, const Outcome& o)
        {
            switch (o.end)
            {
                case End::passed:   return out << "passed";
                case End::failed:   return out << "failed";
                case End::crashed:  return out << "crashed with signal " << o.signal;
                case End::timedOut: return out << "ran past its time limit";
            }

            return out;
        }
    };

    /** Starts check (returning bool) in a child of at most memoryLimitBytes
        of address space; finish() waits for it. A pid below 0 when no child
        could be made. An exception counts as a failure. */
    template <typename Check>
    pid_t start (Check&& check, rlim_t memoryLimitBytes = rlim_t { 4 } << 30)
    {
        std::fflush (stdout);
        std::fflush (stderr);
        const pid_t pid = fork();

        if (pid == 0)
        {
            const rlimit memory { memoryLimitBytes, memoryLimitBytes };
            setrlimit (RLIMIT_AS, &memory);
            bool ok = false;

            try
            {
                ok = check();
            }
            catch (...)
            {
                ok = false;
            }

            _exit (ok ? 0 : 1);
        }

        return pid;
    }

    /** How a child that start() made ended, killed when it runs past
        seconds from now. */
    inline Outcome finish (pid_t pid, double seconds)
    {
        if (pid < 0)
            return {};

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);
        int status = 0;

        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                return { Outcome::End::timedOut };
            }

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        if (WIFSIGNALED (status))
            return { Outcome::End::crashed, WTERMSIG (status) };

        return { WIFEXITED (status) && WEXITSTATUS (status) == 0 ? Outcome::End::passed : Outcome::End::failed };
    }

    /** Runs check (returning bool) in a child of at most memoryLimitBytes of
        address space, for at most seconds; an exception counts as a failure. */
    template <typename Check>
    Outcome run (Check&& check, double seconds = 10.0, rlim_t memoryLimitBytes = rlim_t { 4 } << 30)
    {
        return finish (start (std::forward<Check> (check), memoryLimitBytes), seconds);
    }
} // namespace child_process
