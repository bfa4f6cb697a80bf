#pragma once

#include <array>
#include <cstddef>

namespace hollvane
{

/** Every band curve (measured responses, Refine corrections, the limits
    below) holds one value in dB per band of this logarithmic grid. */
inline constexpr std::size_t numProfileBands = 192;

using LimitCurve = std::array<float, numProfileBands>;

/** Row order of refineLimitCurves. */
namespace LimitRow
{
    inline constexpr std::size_t broadUpper = 0;
    inline constexpr std::size_t broadLower = 1;
    inline constexpr std::size_t detailUpper = 2;
    inline constexpr std::size_t detailLower = 3;
    inline constexpr std::size_t count = 4;
} // namespace LimitRow

/** The corridor Refine steers a cabinet towards, in dB relative to the IR's
    median level: the broad rows bound the overall tonal shape, the detail
    rows the finer ripple around it. Tuned values, not derived from a formula. */
extern const std::array<LimitCurve, LimitRow::count> refineLimitCurves;

} // namespace hollvane
