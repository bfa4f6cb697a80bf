// What a click on a card's ">" costs, as a user clicking through a folder of
// cabinets pays it: listing and sorting the folder, reading the next file and
// rebuilding the slot, all on the message thread.

#include "engine/Processor.h"
#include "ui/DialogSeam.h"
#include "ui/ImpulseBrowsing.h"
#include "BenchIrs.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace hollvane;

namespace
{
    using namespace bench_irs;

    constexpr int filesInFolder = 20;

    /** A folder of 20 different cabinet IRs as 24-bit WAV files, deleted
        with the object. */
    class IrFolder
    {
    public:
        explicit IrFolder (IrCase irCase)
            : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("hollvane-bench-" + juce::Uuid().toDashedString()))
        {
            folder.createDirectory();
            juce::WavAudioFormat wav;

            for (int i = 1; i <= filesInFolder; ++i)
            {
                const auto ir = cabinetIr (irCase.numChannels, irCase.length(), i);
                auto stream = std::make_unique<juce::FileOutputStream> (folder.getChildFile ("Cab " + juce::String (i) + ".wav"));
                std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), irCase.sampleRate,
                                                                                      (unsigned int) irCase.numChannels, 24, {}, 0));
                stream.release();
                writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
            }
        }

        ~IrFolder() { folder.deleteRecursively(); }

        juce::File first() const { return folder.getChildFile ("Cab 1.wav"); }

    private:
        juce::File folder;
    };

    /** Steps slot A through the folder; with otherSlotLoaded, slot B holds an
        IR too, so every step of A also realigns and rebuilds B. */
    void stepToNextIr (benchmark::State& state, IrCase irCase, bool otherSlotLoaded)
    {
        const IrFolder irs (irCase);
        HollvaneAudioProcessor processor { juce::File::getSpecialLocation (juce::File::tempDirectory) };
        processor.prepareToPlay (48000.0, 256);

        DialogSeam dialogs;
        bool failed = false;
        dialogs.setAlertHandler ([&failed] (const AlertRequest&) { failed = true; });
        dialogs.setChooserHandler ([] (const ChooserRequest&, DialogSeam::ChooserAnswer) {});

        processor.loadIrFile (0, irs.first(), nullptr, false);

        if (otherSlotLoaded)
            processor.loadIrFile (1, irs.first(), nullptr, false);

        for (auto _ : state)
        {
            if (! stepImpulseInFolder (processor, dialogs, 0, 1) || failed)
            {
                state.SkipWithError ("a step did not load");
                break;
            }
        }
    }

    /** The anchor: the same step as a plain IR loader takes it, with the same
        listing and file read and the IR going into one JUCE engine as JUCE
        builds it by default, which prepare() installs at once. */
    void stepWithPlainLoader (benchmark::State& state, IrCase irCase)
    {
        const IrFolder irs (irCase);
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        juce::dsp::Convolution engine;
        const juce::dsp::ProcessSpec spec { 48000.0, 256, 2 };
        auto current = irs.first();

        for (auto _ : state)
        {
            current = impulseFileAfterStep (impulseFilesIn (current.getParentDirectory()), current, 1);
            const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (current));

            if (reader == nullptr)
            {
                state.SkipWithError ("a step did not load");
                break;
            }

            const auto length = (int) std::min (reader->lengthInSamples, (juce::int64) (reader->sampleRate * 2.0));
            juce::AudioBuffer<float> ir ((int) std::min (reader->numChannels, 2u), length);
            reader->read (&ir, 0, length, 0, true, true);
            engine.loadImpulseResponse (std::move (ir), reader->sampleRate, juce::dsp::Convolution::Stereo::yes,
                                        juce::dsp::Convolution::Trim::no, juce::dsp::Convolution::Normalise::no);
            engine.prepare (spec);
        }
    }
} // namespace

BENCHMARK_CAPTURE (stepWithPlainLoader, mono_200ms_44k, mono200ms44k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepWithPlainLoader, stereo_2s_48k, stereo2s48k)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepToNextIr, mono_200ms_44k, mono200ms44k, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepToNextIr, stereo_2s_48k, stereo2s48k, false)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepToNextIr, mono_200ms_44k_B_loaded, mono200ms44k, true)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (stepToNextIr, stereo_2s_48k_B_loaded, stereo2s48k, true)->Unit (benchmark::kMillisecond);
