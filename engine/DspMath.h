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

} // namespace hollvane
