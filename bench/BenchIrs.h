#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

/** IRs for the benchmarks. */
namespace bench_irs
{
    struct IrCase
    {
        int numChannels;
        double seconds;
        double sampleRate;

        int length() const noexcept { return static_cast<int> (seconds * sampleRate); }
    };

    // The two sizes IR browsing must handle quickly: a typical short cabinet
    // IR and the longest stereo file a slot takes.
    inline constexpr IrCase mono200ms44k { 1, 0.2, 44100.0 };
    inline constexpr IrCase stereo2s48k { 2, 2.0, 48000.0 };

    /** A cabinet-like IR: a little silence, then low-passed noise decaying by
        60 dB in about a fifth of the IR, different in every channel. */
    inline juce::AudioBuffer<float> cabinetIr (int numChannels, int length, juce::int64 seed = 42)
    {
        juce::AudioBuffer<float> ir (numChannels, length);
        ir.clear();
        juce::Random random (seed);

        constexpr int leadIn = 12;
        const float decayPerSample = std::exp (-6.9f * 5.0f / static_cast<float> (length));

        for (int c = 0; c < numChannels; ++c)
        {
            float envelope = 1.0f;
            float smoothed = 0.0f;

            for (int n = leadIn; n < length; ++n)
            {
                smoothed += 0.3f * ((random.nextFloat() * 2.0f - 1.0f) - smoothed);
                ir.setSample (c, n, envelope * smoothed);
                envelope *= decayPerSample;
            }
        }

        return ir;
    }

    inline juce::AudioBuffer<float> cabinetIr (IrCase irCase)
    {
        return cabinetIr (irCase.numChannels, irCase.length());
    }

    /** Writes an IR as a 32-bit float WAV file (which reads back sample for
        sample) in the temporary folder, for loading as a user would; the file
        goes when the process ends. */
    inline juce::File irFile (const juce::AudioBuffer<float>& ir, double sampleRate)
    {
        static const struct Folder
        {
            juce::File file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("hollvane-bench-" + juce::Uuid().toDashedString());
            ~Folder() { file.deleteRecursively(); }
        } folder;

        folder.file.createDirectory();
        const auto file = folder.file.getChildFile (juce::Uuid().toDashedString() + ".wav");

        juce::WavAudioFormat wav;
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                              (unsigned int) ir.getNumChannels(), 32, {}, 0));
        jassert (writer != nullptr);
        juce::ignoreUnused (stream.release());
        writer->writeFromAudioSampleBuffer (ir, 0, ir.getNumSamples());
        return file;
    }
} // namespace bench_irs
