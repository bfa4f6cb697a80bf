#pragma once

namespace hollvane
{

/** The five coefficients of a second-order section, a0 normalised to 1. */
struct BiquadCoefficients
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
};

/** The three coefficients of a first-order section, a0 normalised to 1. */
struct OnePoleCoefficients
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
};

/** One second-order section in transposed direct form II. It computes in
    double but takes and gives single-precision samples, so every section of
    a cascade hands on exactly what a float buffer would hold. A new section
    passes its input through unchanged. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double s1 = 0.0, s2 = 0.0;

    /** Takes new coefficients and keeps the states, so that a redesign
        while audio runs does not restart the filter. */
    void setCoefficients (const BiquadCoefficients& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        b2 = c.b2;
        a1 = c.a1;
        a2 = c.a2;
    }

    void resetState() noexcept { s1 = s2 = 0.0; }

    float process (float input) noexcept
    {
        const double x = input;
        const double y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return static_cast<float> (y);
    }
};

/** One first-order section: y = b0 x + z; z = b1 x - a1 y. Double inside,
    single precision at both ends, like Biquad. */
struct FirstOrderSection
{
    double b0 = 1.0, b1 = 0.0, a1 = 0.0;
    double z = 0.0;

    void setCoefficients (const OnePoleCoefficients& c) noexcept
    {
        b0 = c.b0;
        b1 = c.b1;
        a1 = c.a1;
    }

    void resetState() noexcept { z = 0.0; }

    float process (float input) noexcept
    {
        const double x = input;
        const double y = b0 * x + z;
        z = b1 * x - a1 * y;
        return static_cast<float> (y);
    }
};

/** Clamps x to lo..hi as std::clamp does, except that a NaN gives lo: a
    setting that is not a number counts as the bottom of its range, so that
    it cannot reach a filter's coefficients or states. */
template <typename T>
constexpr T clampOrLowest (T x, T lo, T hi) noexcept
{
    if (! (x >= lo))
        return lo;

    return x > hi ? hi : x;
}

/** A design frequency kept between 10 Hz and 0.45 fs; a NaN gives 10 Hz. */
double clampDesignFrequency (double f, double fs) noexcept;

/** The designers all work in double precision and clamp their frequency
    with clampDesignFrequency. A gain that is not finite designs a flat
    section. */
BiquadCoefficients designLowPass (double fs, double f, double q) noexcept;
BiquadCoefficients designHighPass (double fs, double f, double q) noexcept;
BiquadCoefficients designPeak (double fs, double f, double q, double gainDb) noexcept;
BiquadCoefficients designHighShelf (double fs, double f, double slope, double gainDb) noexcept;

/** First-order bilinear high-pass. */
OnePoleCoefficients designOnePole (double fs, double f) noexcept;

} // namespace hollvane
