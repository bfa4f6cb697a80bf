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
    /** Runs K sections of a cascade over a block of one channel, or of two
        channels side by side: each sample goes through the K sections in
        turn, as sample by sample processing would, and each section hands on
        a float either way, so the result is the same to the bit. Working
        through a block a few sections at a time keeps the sections' states
        in registers for the whole block, and the K sections (times two
        channels) are independent chains of multiplies that the processor
        overlaps; a whole long cascade per sample would keep them in memory. */
    template <size_t K, typename Section>
    void runOverBlock (std::array<Section*, K> sections, float* data, int n) noexcept
    {
        std::array<Section, K> local;

        for (size_t k = 0; k < K; ++k)
            local[k] = *sections[k];

        for (int i = 0; i < n; ++i)
        {
            float x = data[i];

           #pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k)
                x = local[k].process (x);

            data[i] = x;
        }

        for (size_t k = 0; k < K; ++k)
            *sections[k] = local[k];
    }

    template <size_t K, typename Section>
    void runOverBlock (std::array<Section*, K> left, std::array<Section*, K> right, float* l, float* r, int n) noexcept
    {
        std::array<Section, K> a, b;

        for (size_t k = 0; k < K; ++k)
        {
            a[k] = *left[k];
            b[k] = *right[k];
        }

        for (int i = 0; i < n; ++i)
        {
            float x = l[i];
            float y = r[i];

           #pragma GCC unroll 4
            for (size_t k = 0; k < K; ++k)
            {
                x = a[k].process (x);
                y = b[k].process (y);
            }

            l[i] = x;
            r[i] = y;
        }

        for (size_t k = 0; k < K; ++k)
        {
            *left[k] = a[k];
            *right[k] = b[k];
        }
    }

    /** Sections first to first + K - 1 of each channel's cascade, as
        `sectionOf (channel, index)` gives them, run over the block. */
    template <size_t K, typename SectionOf>
    void runSections (std::array<float*, maxChainChannels> data, int channels, int n, size_t first, SectionOf&& sectionOf) noexcept
    {
        const auto pick = [&] (int ch)
        {
            std::array<std::remove_reference_t<decltype (sectionOf (0, first))>*, K> sections {};

            for (size_t k = 0; k < K; ++k)
                sections[k] = &sectionOf (ch, first + k);

            return sections;
        };

        if (channels == 2)
            runOverBlock (pick (0), pick (1), data[0], data[1], n);
        else
            for (int ch = 0; ch < channels; ++ch)
                runOverBlock (pick (ch), data[(size_t) ch], n);
    }

    /** A whole cascade of `count` sections, two at a time. */
    template <typename SectionOf>
    void runCascade (std::array<float*, maxChainChannels> data, int channels, int n, size_t count, SectionOf&& sectionOf) noexcept
    {
        size_t first = 0;

        for (; first + 2 <= count; first += 2)
            runSections<2> (data, channels, n, first, sectionOf);

        if (count - first == 1)
            runSections<1> (data, channels, n, first, sectionOf);
    }

    /** One section of each channel, over the block. */
    template <typename SectionOf>
    void runSection (std::array<float*, maxChainChannels> data, int channels, int n, SectionOf&& sectionOf) noexcept
    {
        runSections<1> (data, channels, n, 0, [&] (int ch, size_t) -> auto& { return sectionOf (ch); });
    }

    std::array<float*, maxChainChannels> channelPointers (juce::AudioBuffer<float>& buffer, int channels) noexcept
    {
        std::array<float*, maxChainChannels> data {};

        for (int ch = 0; ch < channels; ++ch)
            data[(size_t) ch] = buffer.getWritePointer (ch);

        return data;
    }

    void runGuitarEq (ChainState& state, juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
    {
        const auto data = channelPointers (buffer, channels);

        runSection (data, channels, n, [&] (int ch) -> auto& { return state.eq[(size_t) ch].firstOrder; });
        runCascade (data, channels, n, state.eq[0].sections.size(),
                    [&] (int ch, size_t k) -> auto& { return state.eq[(size_t) ch].sections[k]; });

        for (int ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::multiply (data[(size_t) ch], eqOutputGain, n);
    }

    /** The stages that need copies of their input work through the block in
        chunks of this many samples, the copies on the stack. */
    constexpr int chunkSize = 256;
    using Chunk = std::array<std::array<float, chunkSize>, maxChainChannels>;

    template <bool delta>
    void runHarsh (ChainState& state, juce::AudioBuffer<float>& buffer, int channels, int n) noexcept
    {
        const auto data = channelPointers (buffer, channels);
        Chunk input, boost;

        for (int start = 0; start < n; start += chunkSize)
        {
            const int m = std::min (chunkSize, n - start);
            std::array<float*, maxChainChannels> cut {}, boosted {};

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto c = (size_t) ch;
                cut[c] = data[c] + start;
                boosted[c] = boost[c].data();
                std::copy (cut[c], cut[c] + m, boost[c].begin());

                if constexpr (delta)
                    std::copy (cut[c], cut[c] + m, input[c].begin()); // what the delta subtracts
            }

            runCascade (cut, channels, m, 4, [&state] (int ch, size_t k) -> Biquad&
            {
                auto& h = state.harsh[(size_t) ch];
                const std::array<Biquad*, 4> sections { &h.cutHalf, &h.cutCentre, &h.cutDouble, &h.hfShelf };
                return *sections[k];
            });

            // The boost path runs even when it is not heard, so that the
            // delta audition starts from settled states.
            runCascade (boosted, channels, m, 3, [&state] (int ch, size_t k) -> Biquad&
            {
                auto& h = state.harsh[(size_t) ch];
                const std::array<Biquad*, 3> sections { &h.boostHalf, &h.boostCentre, &h.boostDouble };
                return *sections[k];
            });

            if constexpr (delta)
                for (int ch = 0; ch < channels; ++ch)
                    for (int i = 0; i < m; ++i)
                        cut[(size_t) ch][i] = (boost[(size_t) ch][(size_t) i] - input[(size_t) ch][(size_t) i]) * harshDeltaGain;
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

        const auto data = channelPointers (buffer, channels);
        std::array<const float*, maxChainChannels> source {};

        for (int ch = 0; ch < channels; ++ch)
        {
            const bool useDetector = detector != nullptr
                                  && detector->getNumChannels() > ch
                                  && detector->getNumSamples() >= n;
            source[(size_t) ch] = useDetector ? detector->getReadPointer (ch) : data[(size_t) ch];
        }

        // The two band splits run section by section over a chunk (copies of
        // the detector's input and of the signal); the envelope, the gain
        // and the meter then follow sample by sample.
        Chunk detected, band;

        for (int start = 0; start < n; start += chunkSize)
        {
            const int m = std::min (chunkSize, n - start);
            std::array<float*, maxChainChannels> detectedHere {}, bandHere {};

            for (int ch = 0; ch < channels; ++ch)
            {
                const auto c = (size_t) ch;
                detectedHere[c] = detected[c].data();
                bandHere[c] = band[c].data();
                std::copy (source[c] + start, source[c] + start + m, detected[c].begin());
                std::copy (data[c] + start, data[c] + start + m, band[c].begin());
            }

            const auto palm = [&state] (int ch) -> auto& { return state.palmMute[(size_t) ch]; };
            runCascade (detectedHere, channels, m, 2, [&] (int ch, size_t k) -> Biquad&
            {
                return k == 0 ? palm (ch).detectorHighPass : palm (ch).detectorLowPass;
            });
            runCascade (bandHere, channels, m, 2, [&] (int ch, size_t k) -> Biquad&
            {
                return k == 0 ? palm (ch).signalHighPass : palm (ch).signalLowPass;
            });

            for (int ch = 0; ch < channels; ++ch)
            {
                auto& p = palm (ch);
                float* const out = data[(size_t) ch] + start;
                float envelope = p.envelope;
                float gainDb = p.gainDb;
                float meterDb = p.meterDb;

                for (int i = 0; i < m; ++i)
                {
                    const float e = std::abs (detectedHere[(size_t) ch][i]);
                    envelope = e + (envelope - e) * (e > envelope ? rise : fall);

                    // A switch, not a ratio: above the threshold the band goes
                    // down by the whole range.
                    const float level = std::min (1.0f, envelope);
                    const float target = level > thresholdGain ? triggeredRange : 0.0f;
                    gainDb = (gainDb + target) * gainCoef - target;

                    const float meter = std::max (-gainDb, 0.0f);
                    meterDb = meter + (meterDb - meter) * (meter > meterDb ? meterRise : meterFall);

                    const float g = juce::Decibels::decibelsToGain (gainDb);
                    out[i] = out[i] + (g - 1.0f) * bandHere[(size_t) ch][i];
                }

                p.envelope = envelope;
                p.gainDb = gainDb;
                p.meterDb = meterDb;
            }
        }

        float published = 0.0f;

        for (int ch = 0; ch < channels; ++ch)
            published = std::max (published, state.palmMute[(size_t) ch].meterDb);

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
