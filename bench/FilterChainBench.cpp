#include "engine/AudioPath.h"
#include "engine/FilterChain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

using namespace hollvane;

namespace
{
    constexpr double sampleRate = 48000.0;

    /** Two seconds of a stereo guitar-like signal: a low note that comes and
        goes (so the palm-mute detector keeps switching), a mid tone and a
        little noise, different on the two sides. */
    juce::AudioBuffer<float> makeSource()
    {
        juce::AudioBuffer<float> audio (2, (int) (2 * sampleRate));
        juce::Random random (1);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double t = i / sampleRate;
                const double gate = std::fmod (t, 0.25) < 0.125 ? 0.5 : 0.0005;
                const double x = gate * std::sin (2.0 * std::numbers::pi * 110.0 * t)
                               + 0.2 * std::sin (2.0 * std::numbers::pi * (2400.0 + 300.0 * ch) * t)
                               + 0.02 * (random.nextFloat() - 0.5f);
                audio.setSample (ch, i, (float) x);
            }

        return audio;
    }

    void processFilterChainEveryStageOn (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);

        ChainState chain;
        preparePalmMuteSplit (chain, sampleRate, 2);

        auto settings = controlsFor (defaultParameterValues()).chain;
        settings.guitarEqOn = true;
        settings.harshOn = true;
        settings.palmMuteOn = true;
        settings.palmMuteThreshold = -30.0f;
        settings.palmMuteRange = 6.0f;
        settings.monoMaker = 120.0f;
        settings.width = 80.0f;

        const auto source = makeSource();
        auto detector = makeSource();
        juce::AudioBuffer<float> block (2, blockSize);
        int position = 0;

        for (auto _ : state)
        {
            // A fresh copy each time: processing the same block in place over
            // and over would feed the chain its own output.
            for (int ch = 0; ch < 2; ++ch)
                block.copyFrom (ch, 0, source, ch, position, blockSize);

            const juce::AudioBuffer<float> detectorBlock (detector.getArrayOfWritePointers(), 2, position, blockSize);
            processFilterChain (chain, block, settings, &detectorBlock);
            benchmark::DoNotOptimize (block.getReadPointer (0));

            position += blockSize;

            if (position + blockSize > source.getNumSamples())
                position = 0;
        }

        // Processing time per second of audio, in percent of one core: the
        // counter is a rate (audio per processing time), inverted, over 100.
        const double audioSeconds = (double) state.iterations() * blockSize / sampleRate;
        state.counters["core_percent"] = benchmark::Counter (audioSeconds / 100.0,
                                                             benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
} // namespace

BENCHMARK (processFilterChainEveryStageOn)->Arg (64)->Arg (512);
