#pragma once

#include <array>
#include <cstddef>

namespace hollvane
{

/** What the filter chain is asked to do for one block. Each field carries the
    host parameter of the same ID; the audio path fills them from the
    parameters (a default-built one has every stage off and every value 0). */
struct ChainSettings
{
    bool guitarEqOn = false;
    float guitarEqHp = 0.0f;
    float guitarEqLp = 0.0f;
    float guitarEq150 = 0.0f;
    float guitarEq250 = 0.0f;
    float guitarEqLowMid = 0.0f;
    float guitarEq800 = 0.0f;
    float guitarEqMid = 0.0f;
    float guitarEqPresence = 0.0f;
    float guitarEq6k = 0.0f;
    bool harshOn = false;
    bool harshDelta = false;
    float harshFrequency = 0.0f;
    float harshReduction = 0.0f;
    float harshOctaves = 0.0f;
    float harshHfComp = 0.0f;
    bool palmMuteOn = false;
    float palmMuteThreshold = 0.0f;
    float palmMuteRange = 0.0f;
    float monoMaker = 0.0f;
    float width = 0.0f;
};

/** The settings a stage's design is made from, and the values it was last
    made with: a stage redesigns when one of them differs, or before its
    first design. */
template <std::size_t N>
class DesignInputs
{
public:
    using Field = float ChainSettings::*;

    explicit constexpr DesignInputs (const std::array<Field, N>& inputs) noexcept : fields (inputs) {}

    /** Marks the design stale, so that the next block designs afresh. */
    void forget() noexcept { designed = false; }

    /** True when a design is due, taking the settings' values as those of
        the design about to be made. Exact comparison on purpose: a NaN
        never matches, so a stage fed one redesigns every block rather than
        trusting a design it never made. */
    bool needsDesign (const ChainSettings& settings) noexcept
    {
        bool changed = false;

        for (std::size_t i = 0; i < N; ++i)
            changed = changed || ! (last[i] == settings.*fields[i]);

        if (changed)
            for (std::size_t i = 0; i < N; ++i)
                last[i] = settings.*fields[i];

        const bool due = changed || ! designed;
        designed = true;
        return due;
    }

private:
    std::array<Field, N> fields;
    std::array<float, N> last {};
    bool designed = false;
};

} // namespace hollvane
