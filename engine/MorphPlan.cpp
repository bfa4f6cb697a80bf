// Which outputs of an IR set a block of the morph is made of, and with
// which gains.

#include "engine/MorphPlan.h"

#include <algorithm>
#include <cmath>

namespace hollvane
{

MorphPlan planMorph (const std::array<float, numIrVariants>* baseWeights, const std::array<const float*, numIrVariants>& w,
                     int numSamples, bool constant, float* alpha, const std::array<float*, numIrVariants>& coefficients) noexcept
{
    // A coefficient this small leaves out a variant by at most -120 dB of its
    // output: what the float arithmetic of the mix itself gives.
    constexpr float negligible = 1.0e-6f;
    // The base scaled by more than this would mostly cancel against the
    // variants beside it, and lose precision: at 4 the mix's rounding stays
    // near 1e-6 of the output. That covers a Refine that quadruples.
    constexpr float mostScale = 4.0f;

    const auto anySample = [checked = constant ? std::min (numSamples, 1) : numSamples] (auto&& predicate)
    {
        for (int i = 0; i < checked; ++i)
            if (predicate (i))
                return true;

        return false;
    };

    MorphPlan best;

    for (size_t v = 0; v < (size_t) numIrVariants; ++v)
    {
        best.variants[v] = anySample ([&] (int i) { return w[v][i] != 0.0f; });
        best.streams += best.variants[v] ? 1 : 0;
    }

    int scaleWith = -2; // -2: no base, -1: the base as it is, else the variant it scales with

    if (baseWeights != nullptr)
    {
        const auto& w0 = *baseWeights;

        MorphPlan moved { true, {}, 1 };

        for (size_t v = 0; v < (size_t) numIrVariants; ++v)
        {
            moved.variants[v] = anySample ([&] (int i) { return w[v][i] != w0[v]; });
            moved.streams += moved.variants[v] ? 1 : 0;
        }

        if (moved.streams <= best.streams) // the base goes on playing where it costs nothing more
        {
            best = moved;
            scaleWith = -1;
        }

        for (size_t k = 0; k < (size_t) numIrVariants; ++k)
        {
            if (! (std::abs (w0[k]) >= 0.05f))
                continue;

            const float inverse = 1.0f / w0[k];

            if (anySample ([&] (int i) { const float a = w[k][i] * inverse; return ! (a >= 0.0f && a <= mostScale); }))
                continue;

            MorphPlan scaled { true, {}, 1 };

            for (size_t v = 0; v < (size_t) numIrVariants; ++v)
            {
                scaled.variants[v] = v != k && anySample ([&] (int i)
                {
                    return std::abs (w[v][i] - w[k][i] * inverse * w0[v]) > negligible;
                });
                scaled.streams += scaled.variants[v] ? 1 : 0;
            }

            if (scaled.streams < best.streams)
            {
                best = scaled;
                scaleWith = (int) k;
            }
        }
    }

    for (int i = 0; i < numSamples; ++i)
        alpha[i] = scaleWith == -2 ? 0.0f : scaleWith == -1 ? 1.0f : w[(size_t) scaleWith][i] / (*baseWeights)[(size_t) scaleWith];

    for (size_t v = 0; v < (size_t) numIrVariants; ++v)
        if (best.variants[v])
            for (int i = 0; i < numSamples; ++i)
                coefficients[v][i] = best.base ? w[v][i] - alpha[i] * (*baseWeights)[v] : w[v][i];

    return best;
}

} // namespace hollvane
