#pragma once

#include "engine/IrVariant.h"

#include <array>

namespace hollvane
{

/** How a slot convolver puts the morph of one block together from what an
    IR set plays: a playing weighted sum (the base, of weights w0) scaled by
    alpha, plus each variant v the plan names times coefficient c_v, per
    sample. */
struct MorphPlan
{
    bool base = false;
    std::array<bool, numIrVariants> variants {};
    int streams = 0; ///< outputs worked out: the base and the variants
};

/** The cheapest plan for a block of weights w, given the base's weights
    when a base plays: the variants alone; the base plus every variant whose
    weight moved off the base's; or the base scaled with one variant's
    weight plus the variants that do not scale with it (a Refine move needs
    only the Aligned variant beside the base). Fills alpha and the
    coefficients per sample; constant says that every sample's weights are
    the first's. */
MorphPlan planMorph (const std::array<float, numIrVariants>* baseWeights, const std::array<const float*, numIrVariants>& w,
                     int numSamples, bool constant, float* alpha, const std::array<float*, numIrVariants>& coefficients) noexcept;

} // namespace hollvane
