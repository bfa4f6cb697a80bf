#pragma once

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench_timing
{
    /** The slowest block that comes round every `period` blocks, robust to
        the odd block a busy machine stretches: the median, over consecutive
        windows of `period` blocks, of each window's slowest block. JUCE's
        two-stage engines do the tail's work in one block of every
        head-size / block-size, so with that period this is the block a
        host must make room for. A period of 1 or less gives the median block. */
    inline double periodicPeak (const std::vector<double>& blockTimes, int period)
    {
        const auto window = (size_t) std::max (1, period);
        std::vector<double> peaks;

        for (size_t start = 0; start + window <= blockTimes.size(); start += window)
            peaks.push_back (*std::max_element (blockTimes.begin() + (std::ptrdiff_t) start,
                                                blockTimes.begin() + (std::ptrdiff_t) (start + window)));

        if (peaks.empty())
            return blockTimes.empty() ? 0.0 : *std::max_element (blockTimes.begin(), blockTimes.end());

        const auto middle = peaks.begin() + (std::ptrdiff_t) (peaks.size() / 2);
        std::nth_element (peaks.begin(), middle, peaks.end());
        return *middle;
    }

    /** The CPU time the whole process has used so far, every thread's, in seconds. */
    inline double processCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }
} // namespace bench_timing
