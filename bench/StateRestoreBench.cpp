// What a host waits for when it hands an instance its state: a project
// opening or a preset that names two IR files. Beside it, the plainest
// loader that could stand in for the plug-in: one that reads the same two
// files and gives them to two JUCE convolution engines.

#include "engine/Processor.h"
#include "BenchIrs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
    using namespace bench_irs;

    constexpr double hostRate = 48000.0;
    constexpr int hostBlock = 256;

    /** Two different cabinet IRs of one size as files, A's and B's. */
    std::array<juce::File, 2> twoIrFiles (IrCase irCase)
    {
        return { irFile (cabinetIr (irCase.numChannels, irCase.length(), 1), irCase.sampleRate),
                 irFile (cabinetIr (irCase.numChannels, irCase.length(), 2), irCase.sampleRate) };
    }

    /** The state of an instance that plays both files. */
    juce::MemoryBlock stateWithBoth (const std::array<juce::File, 2>& files)
    {
        HollvaneAudioProcessor source (juce::File::getSpecialLocation (juce::File::tempDirectory));

        for (int slot = 0; slot < 2; ++slot)
            source.loadIrFile (slot, files[(size_t) slot], nullptr, false);

        juce::MemoryBlock state;
        source.getStateInformation (state);
        return state;
    }

    // A playing instance takes the state again, as on a preset change or a
    // project reloaded with the plug-in already running.
    void restoreState (benchmark::State& state, IrCase irCase)
    {
        const auto blob = stateWithBoth (twoIrFiles (irCase));
        HollvaneAudioProcessor processor (juce::File::getSpecialLocation (juce::File::tempDirectory));
        processor.prepareToPlay (hostRate, hostBlock);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());

        for (auto _ : state)
            processor.setStateInformation (blob.getData(), (int) blob.getSize());

        if (! processor.getSlotInfo (0).loaded || ! processor.getSlotInfo (1).loaded)
            state.SkipWithError ("a slot did not load");
    }

    /** A new instance takes the state, and with a project opening the host
        then prepares it; what the host does is timed. */
    void restoreIntoNewInstance (benchmark::State& state, IrCase irCase, bool thenPrepare)
    {
        const auto blob = stateWithBoth (twoIrFiles (irCase));

        for (auto _ : state)
        {
            state.PauseTiming();
            auto processor = std::make_unique<HollvaneAudioProcessor> (juce::File::getSpecialLocation (juce::File::tempDirectory));
            state.ResumeTiming();

            processor->setStateInformation (blob.getData(), (int) blob.getSize());

            if (thenPrepare)
                processor->prepareToPlay (hostRate, hostBlock);

            state.PauseTiming();

            if (! processor->getSlotInfo (0).loaded || ! processor->getSlotInfo (1).loaded)
                state.SkipWithError ("a slot did not load");

            processor.reset();
            state.ResumeTiming();
        }
    }

    // The restore alone into a new instance that no host has prepared yet.
    void restoreStateIntoNewInstance (benchmark::State& state, IrCase irCase)
    {
        restoreIntoNewInstance (state, irCase, false);
    }

    // A project opening: the host restores the state of a new instance, then
    // prepares it.
    void openProject (benchmark::State& state, IrCase irCase)
    {
        restoreIntoNewInstance (state, irCase, true);
    }

    using Engines = std::array<juce::dsp::Convolution, 2>;

    /** How a plain loader restores: read both files (the first two seconds
        less `shortenBy` samples, at most two channels, as the plug-in reads
        them) and hand each to a JUCE engine, which builds it on its own
        thread. */
    void loadPlainly (juce::AudioFormatManager& formats, const std::array<juce::File, 2>& files,
                      Engines& engines, int shortenBy = 0)
    {
        for (size_t slot = 0; slot < 2; ++slot)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (files[slot]));
            const auto channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
            const auto length = (int) std::min (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 2.0)) - shortenBy;

            juce::AudioBuffer<float> ir (channels, length);
            reader->read (&ir, 0, length, 0, true, channels > 1);
            engines[slot].loadImpulseResponse (std::move (ir), reader->sampleRate,
                                               channels > 1 ? juce::dsp::Convolution::Stereo::yes : juce::dsp::Convolution::Stereo::no,
                                               juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        }
    }

    /** Plays blocks of silence through the engines, as the host's audio
        thread would, until each has swapped in an engine whose IR size is no
        longer `previousSizes` (an engine only reports the size of the IR it
        plays). Between blocks it lets the loader's own thread work; the
        time that takes is the loader's. False if an engine never swaps. */
    bool playUntilEachTakesItsIr (Engines& engines, const std::array<int, 2>& previousSizes,
                                  juce::AudioBuffer<float>& block)
    {
        const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        for (;;)
        {
            bool allPlayNewIr = true;

            for (size_t slot = 0; slot < 2; ++slot)
            {
                if (engines[slot].getCurrentIRSize() != previousSizes[slot])
                    continue;

                block.clear();
                juce::dsp::AudioBlock<float> audio (block);
                engines[slot].process (juce::dsp::ProcessContextReplacing<float> (audio));
                allPlayNewIr = allPlayNewIr && engines[slot].getCurrentIRSize() != previousSizes[slot];
            }

            if (allPlayNewIr)
                return true;

            if (std::chrono::steady_clock::now() > giveUpAt)
                return false;

            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }
    }

    /** Plays the engines through the crossfade JUCE runs after a swap: an
        engine takes no new IR until its fade from the old one is over. */
    void playThroughCrossfade (Engines& engines, juce::AudioBuffer<float>& block)
    {
        constexpr double crossfadeSeconds = 0.05;
        const auto blocks = (int) std::ceil (crossfadeSeconds * hostRate / hostBlock) + 1;

        for (auto& engine : engines)
            for (int i = 0; i < blocks; ++i)
            {
                block.clear();
                juce::dsp::AudioBlock<float> audio (block);
                engine.process (juce::dsp::ProcessContextReplacing<float> (audio));
            }
    }

    // The anchor of a playing instance's restore: a plain loader with two
    // prepared engines that play on, whose restore is over when both engines
    // play the new IRs. JUCE builds a new engine for every IR it is handed,
    // so the iterations alternate between the whole two seconds and one
    // sample less only to tell the new engines from the old by their size.
    void restoreWithPlainLoaderUntilPlaying (benchmark::State& state, IrCase irCase)
    {
        const auto files = twoIrFiles (irCase);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::AudioBuffer<float> block (2, hostBlock);

        Engines engines;

        for (auto& engine : engines)
            engine.prepare ({ hostRate, (juce::uint32) hostBlock, 2 });

        int shortenBy = 0;

        for (auto _ : state)
        {
            const std::array previousSizes { engines[0].getCurrentIRSize(), engines[1].getCurrentIRSize() };
            shortenBy = 1 - shortenBy;
            loadPlainly (formats, files, engines, shortenBy);

            if (! playUntilEachTakesItsIr (engines, previousSizes, block))
            {
                state.SkipWithError ("an engine did not take its IR");
                break;
            }

            state.PauseTiming();
            playThroughCrossfade (engines, block);
            state.ResumeTiming();
        }
    }

    // The anchor of a project opening: a new plain loader reads the files,
    // then the host prepares it, which builds both engines before it returns.
    void openProjectWithPlainLoader (benchmark::State& state, IrCase irCase)
    {
        const auto files = twoIrFiles (irCase);

        for (auto _ : state)
        {
            auto formats = std::make_unique<juce::AudioFormatManager>();
            formats->registerBasicFormats();
            auto engines = std::make_unique<Engines>();
            loadPlainly (*formats, files, *engines);

            for (auto& engine : *engines)
                engine.prepare ({ hostRate, (juce::uint32) hostBlock, 2 });

            state.PauseTiming();

            if ((*engines)[0].getCurrentIRSize() < 2 || (*engines)[1].getCurrentIRSize() < 2)
                state.SkipWithError ("an engine did not take its IR");

            engines.reset();
            formats.reset();
            state.ResumeTiming();
        }
    }
} // namespace

BENCHMARK_CAPTURE (restoreWithPlainLoaderUntilPlaying, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreStateIntoNewInstance, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (openProjectWithPlainLoader, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (openProject, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreWithPlainLoaderUntilPlaying, two_mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, two_mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
