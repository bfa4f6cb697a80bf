// What a host waits for when it hands an instance its state: a project
// opening or a preset that names two IR files. Beside it, the plainest
// loader that could stand in for the plug-in: one that reads the same two
// files and gives them to two JUCE convolution engines.

#include "engine/Processor.h"
#include "BenchIrs.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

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

    // The restore alone into a new instance that no host has prepared yet.
    void restoreStateIntoNewInstance (benchmark::State& state, IrCase irCase)
    {
        const auto blob = stateWithBoth (twoIrFiles (irCase));

        for (auto _ : state)
        {
            state.PauseTiming();
            auto processor = std::make_unique<HollvaneAudioProcessor> (juce::File::getSpecialLocation (juce::File::tempDirectory));
            state.ResumeTiming();

            processor->setStateInformation (blob.getData(), (int) blob.getSize());

            state.PauseTiming();
            processor.reset();
            state.ResumeTiming();
        }
    }

    // A project opening: the host restores the state of a new instance, then
    // prepares it; both are timed.
    void openProject (benchmark::State& state, IrCase irCase)
    {
        const auto blob = stateWithBoth (twoIrFiles (irCase));

        for (auto _ : state)
        {
            state.PauseTiming();
            auto processor = std::make_unique<HollvaneAudioProcessor> (juce::File::getSpecialLocation (juce::File::tempDirectory));
            state.ResumeTiming();

            processor->setStateInformation (blob.getData(), (int) blob.getSize());
            processor->prepareToPlay (hostRate, hostBlock);

            state.PauseTiming();

            if (! processor->getSlotInfo (0).loaded || ! processor->getSlotInfo (1).loaded)
                state.SkipWithError ("a slot did not load");

            processor.reset();
            state.ResumeTiming();
        }
    }

    /** The anchor's restore: read both files (the first two seconds, at most
        two channels, as the plug-in reads them) and hand each to a JUCE
        engine, which does the rest on its own thread. */
    void loadPlainly (juce::AudioFormatManager& formats, const std::array<juce::File, 2>& files,
                      std::array<juce::dsp::Convolution, 2>& engines)
    {
        for (size_t slot = 0; slot < 2; ++slot)
        {
            std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (files[slot]));
            const auto channels = (int) juce::jlimit (1u, 2u, reader->numChannels);
            const auto length = (int) std::min (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 2.0));

            juce::AudioBuffer<float> ir (channels, length);
            reader->read (&ir, 0, length, 0, true, channels > 1);
            engines[slot].loadImpulseResponse (std::move (ir), reader->sampleRate,
                                               channels > 1 ? juce::dsp::Convolution::Stereo::yes : juce::dsp::Convolution::Stereo::no,
                                               juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
        }
    }

    // The anchor of a playing instance's restore: two prepared engines.
    void restoreWithPlainLoader (benchmark::State& state, IrCase irCase)
    {
        const auto files = twoIrFiles (irCase);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        std::array<juce::dsp::Convolution, 2> engines;

        for (auto& engine : engines)
            engine.prepare ({ hostRate, (juce::uint32) hostBlock, 2 });

        for (auto _ : state)
            loadPlainly (formats, files, engines);
    }

    // The anchor of a new instance's restore: the loader and its two engines
    // are made afresh, as a new instance would make them.
    void restoreWithNewPlainLoader (benchmark::State& state, IrCase irCase)
    {
        const auto files = twoIrFiles (irCase);

        for (auto _ : state)
        {
            auto formats = std::make_unique<juce::AudioFormatManager>();
            formats->registerBasicFormats();
            auto engines = std::make_unique<std::array<juce::dsp::Convolution, 2>>();
            loadPlainly (*formats, files, *engines);

            state.PauseTiming();
            engines.reset();
            formats.reset();
            state.ResumeTiming();
        }
    }
} // namespace

BENCHMARK_CAPTURE (restoreWithPlainLoader, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreWithNewPlainLoader, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreStateIntoNewInstance, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (openProject, two_stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreWithPlainLoader, two_mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (restoreState, two_mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
