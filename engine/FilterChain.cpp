#include "engine/FilterChain.h"

#include "engine/DspMath.h"

#include <algorithm>
#include <cmath>

namespace hollvane
{

namespace
{
    using SettingsField = float ChainSettings::*;

    /** The inputs of each design: a redesign happens when one of them differs
        from the value it was last designed with. */
    constexpr std::array<SettingsField, 9> eqInputs {
        &ChainSettings::guitarEqHp,  &ChainSettings::guitarEqLp,     &ChainSettings::guitarEq150,
        &ChainSettings::guitarEq250, &ChainSettings::guitarEqLowMid, &ChainSettings::guitarEq800,
        &ChainSettings::guitarEqMid, &ChainSettings::guitarEqPresence, &ChainSettings::guitarEq6k
    };

    constexpr std::array<SettingsField, 4> harshInputs {
        &ChainSettings::harshFrequency, &ChainSettings::harshReduction,
        &ChainSettings::harshOctaves,   &ChainSettings::harshHfComp
    };

    /** True when any of the fields differs from lastDesigned, which then
        takes them all. Exact comparison on purpose: a NaN never matches, so a
        stage fed one redesigns every block rather than trusting a design it
        never made. */
    template <size_t N>
    bool adoptChangedInputs (ChainSettings& lastDesigned,
                             const ChainSettings& settings,
                             const std::array<SettingsField, N>& fields) noexcept
    {
        const bool same = std::all_of (fields.begin(), fields.end(), [&] (SettingsField f)
        {
            return lastDesigned.*f == settings.*f;
        });

        if (! same)
            for (const auto f : fields)
                lastDesigned.*f = settings.*f;

        return ! same;
    }

    constexpr double eqHighPassQ[EqChannel::numHighPass] { 0.6180339887, 1.6180339887 };
    constexpr double eqLowPassQ[EqChannel::numLowPass] { 0.5176380902, 0.7071067812, 1.931851653 };
    constexpr double monoMakerQ[2] { 0.5411961001, 1.3065629649 };
    constexpr double palmMuteSplitQ = 0.70710678;
    constexpr double palmMuteLowEdge = 65.06;
    constexpr double palmMuteHighEdge = 286.27;

    /** One peak of the guitar EQ: a user band takes its gain from the
        settings, a fixed band (gain == nullptr) from fixedGainDb. */
    struct EqPeak
    {
        double frequency, q;
        SettingsField gain;
        double fixedGainDb;
    };

    constexpr std::array<EqPeak, EqChannel::numPeaks> eqPeaks { {
        { 150.0,   1.0,   &ChainSettings::guitarEq150,      0.0 },
        { 250.0,   1.0,   &ChainSettings::guitarEq250,      0.0 },
        { 3939.77, 7.891, &ChainSettings::guitarEqPresence, 0.0 },
        { 2251.99, 4.056, &ChainSettings::guitarEqMid,      0.0 },
        { 800.0,   1.0,   &ChainSettings::guitarEq800,      0.0 },
        { 6000.0,  1.0,   &ChainSettings::guitarEq6k,       0.0 },
        { 528.22,  0.666, nullptr,                          0.2087 },
        { 163.88,  1.461, nullptr,                          0.0 },
        { 4796.65, 3.585, nullptr,                          0.0 },
        { 163.88,  1.023, nullptr,                          -0.313 },
        { 533.72,  0.916, nullptr,                          -0.1043 },
        { 403.55,  1.916, &ChainSettings::guitarEqLowMid,   0.0 },
    } };

    /** The EQ gives +2 dB overall to make up for what the fixed bands and
        the steep filters take away. */
    constexpr float eqOutputGain = 1.2589254f;

    /** +15 dB, so that the part the harsh cut removes is loud enough to judge
        on its own. */
    constexpr float harshDeltaGain = 5.623413f;

    //==========================================================================
    void runGuitarEq (ChainState& state, juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& eq = state.eq[(size_t) ch];
            float* const data = buffer.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
            {
                float y = eq.firstOrder.process (data[i]);

                for (auto& section : eq.sections)
                    y = section.process (y);

                data[i] = y * eqOutputGain;
            }
        }
    }

    template <bool delta>
    void runHarsh (ChainState& state, juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            auto& h = state.harsh[(size_t) ch];
            float* const data = buffer.getWritePointer (ch);

            for (int i = 0; i < n; ++i)
            {
                const float x = data[i];
                const float cut = h.hfShelf.process (h.cutDouble.process (h.cutCentre.process (h.cutHalf.process (x))));
                // The boost path runs even when it is not heard, so that the
                // delta audition starts from settled states.
                const float boost = h.boostDouble.process (h.boostCentre.process (h.boostHalf.process (x)));

                if constexpr (delta)
                    data[i] = (boost - x) * harshDeltaGain;
                else
                    data[i] = cut;
            }
        }
    }

    void runPalmMute (ChainState& state,
                      juce::AudioBuffer<float>& buffer,
                      const ChainSettings& settings,
                      const juce::AudioBuffer<float>* detector,
                      int channels,
                      int n) noexcept
    {
        const float thresholdDb = clampOrLowest (settings.palmMuteThreshold, -60.0f, 0.0f);
        const float thresholdGain = std::pow (10.0f, thresholdDb / 20.0f);
        const float range = clampOrLowest (settings.palmMuteRange, 0.0f, 12.0f);
        const float triggeredRange = thresholdGain > 1e-9f ? range : 0.0f;

        const auto fs = static_cast<float> (state.sampleRate);
        const float rise = std::exp (-1.0f / (0.016f * fs));
        const float fall = std::exp (-1.0f / (0.025f * fs));
        const float gainCoef = std::exp (-1.0f / (0.004f * fs));
        const float meterRise = std::exp (-1.0f / (0.003f * fs));
        const float meterFall = std::exp (-1.0f / (0.07f * fs));

        float published = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& p = state.palmMute[(size_t) ch];
            float* const data = buffer.getWritePointer (ch);
            const bool useDetector = detector != nullptr
                                  && detector->getNumChannels() > ch
                                  && detector->getNumSamples() >= n;
            const float* const source = useDetector ? detector->getReadPointer (ch) : data;

            // Kept in locals so the compiler need not reload them after every
            // store into the (possibly aliasing) float buffer.
            float envelope = p.envelope;
            float gainDb = p.gainDb;
            float meterDb = p.meterDb;

            for (int i = 0; i < n; ++i)
            {
                const float x = data[i];
                const float e = std::abs (p.detectorLowPass.process (p.detectorHighPass.process (source[i])));
                envelope = e + (envelope - e) * (e > envelope ? rise : fall);

                // A switch, not a ratio: above the threshold the band goes
                // down by the whole range.
                const float level = std::min (1.0f, envelope);
                const float target = level > thresholdGain ? triggeredRange : 0.0f;
                gainDb = (gainDb + target) * gainCoef - target;

                const float m = std::max (-gainDb, 0.0f);
                meterDb = m + (meterDb - m) * (m > meterDb ? meterRise : meterFall);

                const float band = p.signalLowPass.process (p.signalHighPass.process (x));
                const float g = juce::Decibels::decibelsToGain (gainDb);
                data[i] = x + (g - 1.0f) * band;
            }

            p.envelope = envelope;
            p.gainDb = gainDb;
            p.meterDb = meterDb;
            published = std::max (published, meterDb);
        }

        state.palmMuteGainReductionDb.store (published < 0.001f ? 0.0f : published, std::memory_order_relaxed);
    }

    void switchPalmMuteOff (ChainState& state) noexcept
    {
        for (auto& p : state.palmMute)
            p.meterDb = 0.0f;

        state.palmMuteGainReductionDb.store (0.0f, std::memory_order_relaxed);
    }

    void runMonoMaker (ChainState& state, juce::AudioBuffer<float>& buffer, float setting, int n) noexcept
    {
        if (! (setting >= 0.0f))
            return;

        const float f = std::min (setting, 400.0f);

        if (! (f >= 20.0f))
            return;

        // Small moves of the control keep the design, so that automation
        // does not redesign every block for changes nobody can hear.
        if (std::abs (f - state.monoMakerFrequency) > 0.01f)
        {
            for (size_t k = 0; k < state.monoMaker.size(); ++k)
                state.monoMaker[k].setCoefficients (designHighPass (state.sampleRate, f, monoMakerQ[k]));

            state.monoMakerFrequency = f;
        }

        auto& [first, second] = state.monoMaker;
        float* const left = buffer.getWritePointer (0);
        float* const right = buffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            const float mid = (left[i] + right[i]) / 2.0f;
            const float side = second.process (first.process ((left[i] - right[i]) / 2.0f));
            left[i] = mid + side;
            right[i] = mid - side;
        }
    }

    void runWidth (juce::AudioBuffer<float>& buffer, float setting, int n) noexcept
    {
        const float w = clampOrLowest (setting * 0.01f, 0.0f, 1.0f);

        // Full width is the identity; skipping it keeps the block bit-exact,
        // where the matrix would turn -0 into +0 and spread a non-finite
        // sample to the other channel.
        if (w >= 1.0f)
            return;

        const float a = (1.0f + w) / 2.0f;
        const float b = (1.0f - w) / 2.0f;
        float* const left = buffer.getWritePointer (0);
        float* const right = buffer.getWritePointer (1);

        for (int i = 0; i < n; ++i)
        {
            const float l = left[i];
            const float r = right[i];
            left[i] = a * l + b * r;
            right[i] = a * r + b * l;
        }
    }
} // namespace

//==============================================================================
void designGuitarEq (ChainState& state, const ChainSettings& settings) noexcept
{
    const double fs = state.sampleRate;
    const double hp = settings.guitarEqHp;
    const double lp = settings.guitarEqLp;

    for (int ch = 0; ch < state.numChannels; ++ch)
    {
        auto& eq = state.eq[(size_t) ch];
        eq.firstOrder.setCoefficients (designOnePole (fs, hp));

        auto section = eq.sections.begin();

        for (const double q : eqHighPassQ)
            (section++)->setCoefficients (designHighPass (fs, hp, q));

        for (const auto& peak : eqPeaks)
        {
            const double gainDb = peak.gain != nullptr ? static_cast<double> (settings.*peak.gain) : peak.fixedGainDb;
            (section++)->setCoefficients (designPeak (fs, peak.frequency, peak.q, gainDb));
        }

        for (const double q : eqLowPassQ)
            (section++)->setCoefficients (designLowPass (fs, lp, q));
    }
}

void designHarshBands (ChainState& state, const ChainSettings& settings) noexcept
{
    const double fs = state.sampleRate;
    const double fc = settings.harshFrequency >= 2000.0f
                        ? std::min ({ static_cast<double> (settings.harshFrequency), 8000.0, 0.4 * fs })
                        : 2000.0;

    // 0 adds no side band, 1 the octave above, 2 the octave below as well;
    // values between fade the side bands in.
    const double d = clampOrLowest (static_cast<double> (settings.harshOctaves), 0.0, 2.0);
    const double e = std::clamp (2.0 * d, 0.0, 1.0);
    const double g = std::clamp (2.0 * (d - 1.0), 0.0, 1.0);
    const double reduction = clampOrLowest (static_cast<double> (settings.harshReduction), 0.0, 24.0);

    const double centreDb = -reduction;
    const double doubleDb = -reduction / 2.0 * smoothStep (e);
    const double halfDb = -reduction / 2.0 * smoothStep (g);
    const double hfCompDb = clampOrLowest (static_cast<double> (settings.harshHfComp), 0.0, 6.0);

    const auto cutHalf = designPeak (fs, fc / 2.0, 8.1, halfDb);
    const auto cutCentre = designPeak (fs, fc, 8.3, centreDb);
    const auto cutDouble = designPeak (fs, 2.0 * fc, 8.8, doubleDb);
    const auto shelf = designHighShelf (fs, 2000.0, 1.0, hfCompDb);
    const auto boostHalf = designPeak (fs, fc / 2.0, 8.1, -halfDb);
    const auto boostCentre = designPeak (fs, fc, 8.3, -centreDb);
    const auto boostDouble = designPeak (fs, 2.0 * fc, 8.8, -doubleDb);

    for (int ch = 0; ch < state.numChannels; ++ch)
    {
        auto& h = state.harsh[(size_t) ch];
        h.cutHalf.setCoefficients (cutHalf);
        h.cutCentre.setCoefficients (cutCentre);
        h.cutDouble.setCoefficients (cutDouble);
        h.hfShelf.setCoefficients (shelf);
        h.boostHalf.setCoefficients (boostHalf);
        h.boostCentre.setCoefficients (boostCentre);
        h.boostDouble.setCoefficients (boostDouble);
    }
}

void resetFilterStates (ChainState& state) noexcept
{
    for (auto& eq : state.eq)
    {
        eq.firstOrder.resetState();

        for (auto& section : eq.sections)
            section.resetState();
    }

    for (auto& h : state.harsh)
        for (auto* section : { &h.cutHalf, &h.cutCentre, &h.cutDouble, &h.hfShelf,
                               &h.boostHalf, &h.boostCentre, &h.boostDouble })
            section->resetState();

    for (auto& p : state.palmMute)
    {
        for (auto* section : { &p.detectorHighPass, &p.detectorLowPass, &p.signalHighPass, &p.signalLowPass })
            section->resetState();

        p.envelope = p.gainDb = p.meterDb = 0.0f;
    }

    for (auto& section : state.monoMaker)
        section.resetState();

    state.monoMakerFrequency = -1.0f;
    state.palmMuteGainReductionDb.store (0.0f);
}

void prepareFilterChain (ChainState& state, double sampleRate, int channels)
{
    state.sampleRate = sampleRate >= 8000.0 ? sampleRate : 8000.0;
    state.numChannels = channels <= 0 ? 1 : std::min (channels, maxChainChannels);
    state.eqDesigned = false;
    state.harshDesigned = false;

    resetFilterStates (state);

    const auto highPass = designHighPass (state.sampleRate, palmMuteLowEdge, palmMuteSplitQ);
    const auto lowPass = designLowPass (state.sampleRate, palmMuteHighEdge, palmMuteSplitQ);

    for (int ch = 0; ch < state.numChannels; ++ch)
    {
        auto& p = state.palmMute[(size_t) ch];
        p.detectorHighPass.setCoefficients (highPass);
        p.signalHighPass.setCoefficients (highPass);
        p.detectorLowPass.setCoefficients (lowPass);
        p.signalLowPass.setCoefficients (lowPass);
    }
}

void processFilterChain (ChainState& state,
                         juce::AudioBuffer<float>& buffer,
                         const ChainSettings& settings,
                         const juce::AudioBuffer<float>* detector) noexcept
{
    const int n = buffer.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), state.numChannels);

    if (settings.guitarEqOn)
    {
        if (adoptChangedInputs (state.lastDesigned, settings, eqInputs) || ! state.eqDesigned)
        {
            designGuitarEq (state, settings);
            state.eqDesigned = true;
        }

        runGuitarEq (state, buffer, channels, n);
    }

    if (settings.harshOn)
    {
        if (adoptChangedInputs (state.lastDesigned, settings, harshInputs) || ! state.harshDesigned)
        {
            designHarshBands (state, settings);
            state.harshDesigned = true;
        }

        if (settings.harshDelta)
        {
            // The audition is of the removed part alone: nothing after the
            // harsh stage may colour it, and the meter holds its last value.
            runHarsh<true> (state, buffer, channels, n);
            return;
        }

        runHarsh<false> (state, buffer, channels, n);
    }

    if (settings.palmMuteOn)
        runPalmMute (state, buffer, settings, detector, channels, n);
    else
        switchPalmMuteOff (state);

    if (channels < 2)
        return;

    runMonoMaker (state, buffer, settings.monoMaker, n);
    runWidth (buffer, settings.width, n);
}

} // namespace hollvane
