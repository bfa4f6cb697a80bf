#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <optional>

/** Lowers the process's file size limit (RLIMIT_FSIZE) while it lives, a
    stand-in for a full disk or a quota that needs no root: a write past the
    limit writes what fits and then fails with EFBIG. SIGXFSZ, which would
    end the process, is ignored meanwhile. Only the soft limit changes, so
    the previous one comes back when the object goes. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);

        auto lowered = previous;
        lowered.rlim_cur = std::min (bytes, previous.rlim_max);
        setrlimit (RLIMIT_FSIZE, &lowered);
    }

    ~ScopedFileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

    ScopedFileSizeLimit (const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator= (const ScopedFileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousHandler) (int) = SIG_DFL;
};

/** What function returns when run under a file size limit of that many
    bytes, or under none when bytes is 0. */
template <typename Function>
auto withFileSizeLimit (rlim_t bytes, Function&& function)
{
    std::optional<ScopedFileSizeLimit> limit;

    if (bytes > 0)
        limit.emplace (bytes);

    return function();
}
