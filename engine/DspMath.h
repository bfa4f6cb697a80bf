#pragma once

#include <algorithm>

namespace hollvane
{

/** 0 at or below 0, 1 at or above 1, and between them the cubic ease
    3x^2 - 2x^3, whose slope is 0 at both ends. */
template <typename T>
constexpr T smoothStep (T x) noexcept
{
    const T c = std::clamp (x, T (0), T (1));
    return (T (3) - T (2) * c) * c * c;
}

/** The smallest FFT order from 1 to 22 whose size reaches n; 22 when none does. */
constexpr int fftOrderFor (int n) noexcept
{
    constexpr int minFftOrder = 1, maxFftOrder = 22;

    for (int order = minFftOrder; order < maxFftOrder; ++order)
        if ((1 << order) >= n)
            return order;

    return maxFftOrder;
}

} // namespace hollvane
