/*
 * Clamps the A/B blend to 0..1 and snaps values within 0.005 of an end.
 */
#include "engine/ConvolverBank.h"

namespace hollvane
{

float snapBlend (float x) noexcept
{
    x = juce::jlimit (0.0f, 1.0f, x);

    if (x <= 0.005f)
        return 0.0f;

    if (x >= 0.995f)
        return 1.0f;

    return x;
}

} // namespace hollvane
