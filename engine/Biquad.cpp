/*
 * Designs the coefficients for the filter chain's sections: low-pass, high-pass, peak and high
 * shelf after the RBJ formulas, plus a first-order bilinear high-pass. Each designer clamps its
 * frequency with clampDesignFrequency, floors q or slope with atLeast, and divides every
 * coefficient by a0.
 */
#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hollvane
{

namespace
{
    /** The larger of x and floor; a NaN gives floor. */
    double atLeast (double x, double floor) noexcept
    {
        // A NaN makes the comparison false, so it takes the floor branch.
        return x >= floor ? x : floor;
    }

    /** 10^(gainDb / 40), the amplitude of an RBJ peak or shelf; 1 (flat) when
        the gain is not finite. */
    double shelfAmplitude (double gainDb) noexcept
    {
        return std::isfinite (gainDb) ? std::pow (10.0, gainDb / 40.0) : 1.0;
    }

    struct Angle
    {
        double cosW, sinW;
    };

    Angle angleOf (double fs, double f) noexcept
    {
        // For example, fs 48000 and f 1000 give w ≈ 0.1309 rad.
        const double w = 2.0 * std::numbers::pi * clampDesignFrequency (f, fs) / fs;
        return { std::cos (w), std::sin (w) };
    }

    /** The low-pass and high-pass share their poles; only the numerator's
        sign of cos w differs. */
    BiquadCoefficients designPass (double fs, double f, double q, double cosSign) noexcept
    {
        const auto [cosW, sinW] = angleOf (fs, f);
        // With the 0.05 floor, a q of 0 cannot divide by zero here.
        const double alpha = sinW / (2.0 * atLeast (q, 0.05));
        const double a0 = 1.0 + alpha;
        // A cosSign of -1 gives the low-pass numerator (1 - cos w)/2 with b1 = +(1 - cos w). A
        // cosSign of +1 gives the high-pass (1 + cos w)/2 with b1 = -(1 + cos w).
        const double edge = (1.0 + cosSign * cosW) / 2.0 / a0;

        return { edge, -cosSign * (1.0 + cosSign * cosW) / a0, edge, -2.0 * cosW / a0, (1.0 - alpha) / a0 };
    }
} // namespace

double clampDesignFrequency (double f, double fs) noexcept
{
    if (! (f >= 10.0))
        return 10.0;

    // For example, fs 48000 caps f at 21600 Hz.
    return std::min (f, 0.45 * fs);
}

BiquadCoefficients designLowPass (double fs, double f, double q) noexcept
{
    return designPass (fs, f, q, -1.0);
}

BiquadCoefficients designHighPass (double fs, double f, double q) noexcept
{
    return designPass (fs, f, q, 1.0);
}

BiquadCoefficients designPeak (double fs, double f, double q, double gainDb) noexcept
{
    const auto [cosW, sinW] = angleOf (fs, f);
    const double a = shelfAmplitude (gainDb);
    const double alpha = sinW / (2.0 * atLeast (q, 0.025));
    // At 0 dB, a is 1, so numerator and denominator match and the section is flat.
    const double a0 = 1.0 + alpha / a;

    return { (1.0 + alpha * a) / a0,
             -2.0 * cosW / a0,
             (1.0 - alpha * a) / a0,
             -2.0 * cosW / a0,
             (1.0 - alpha / a) / a0 };
}

BiquadCoefficients designHighShelf (double fs, double f, double slope, double gainDb) noexcept
{
    const auto [c, sinW] = angleOf (fs, f);
    const double a = shelfAmplitude (gainDb);
    // A slope of 1 leaves 2 under the root, so alpha = sinW/2 · √2.
    const double alpha = sinW / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / atLeast (slope, 0.05) - 1.0) + 2.0);
    const double k = 2.0 * std::sqrt (a) * alpha;
    const double a0 = (a + 1.0) - (a - 1.0) * c + k;

    return { a * ((a + 1.0) + (a - 1.0) * c + k) / a0,
             -2.0 * a * ((a - 1.0) + (a + 1.0) * c) / a0,
             a * ((a + 1.0) + (a - 1.0) * c - k) / a0,
             2.0 * ((a - 1.0) - (a + 1.0) * c) / a0,
             ((a + 1.0) - (a - 1.0) * c - k) / a0 };
}

OnePoleCoefficients designOnePole (double fs, double f) noexcept
{
    const double k = std::tan (std::numbers::pi * clampDesignFrequency (f, fs) / fs);
    // b1 = -b0 puts a zero at DC. As f approaches 0, k approaches 0, b0 approaches 1 and a1
    // approaches -1.
    const double b0 = 1.0 / (1.0 + k);

    return { b0, -b0, (k - 1.0) / (k + 1.0) };
}

} // namespace hollvane
