#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <ostream>

/** Writing audio files for tests through JUCE's own writers. */
namespace audio_files
{
    /** Writes the buffer with the format the file's extension names (.wav,
        .aif/.aiff, .flac, .ogg). */
    inline void write (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, int bits = 24)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        ASSERT_NE (format, nullptr) << file.getFullPathName();

        file.deleteFile();
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        ASSERT_TRUE (stream->openedOk());

        const int quality = file.hasFileExtension ("ogg") ? 8 : 0;
        std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate,
                                                                                  (unsigned int) audio.getNumChannels(),
                                                                                  bits, {}, quality));
        ASSERT_NE (writer, nullptr) << file.getFullPathName();
        stream.release(); // the writer owns it now

        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    /** A buffer whose every channel holds a different slow sine. */
    inline juce::AudioBuffer<float> tones (int channels, int length, double sampleRate = 48000.0)
    {
        juce::AudioBuffer<float> audio (channels, length);

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (110.0 * (c + 1)) * i / sampleRate));

        return audio;
    }

    /** What kind of audio file a file is, as JUCE's readers see it. */
    struct Shape
    {
        juce::String format; // empty when no reader takes the file
        unsigned int channels = 0, bits = 0;
        bool floatingPoint = false;
        double sampleRate = 0.0;

        bool operator== (const Shape&) const = default;

        friend std::ostream& operator<< (std::ostream& out, const Shape& s)
        {
            return out << "'" << s.format << "' " << s.channels << " ch " << s.bits << (s.floatingPoint ? " bit float " : " bit int ")
                       << s.sampleRate << " Hz";
        }
    };

    /** The shape of a file, and its length in samples when asked for. */
    inline Shape shapeOf (const juce::File& file, juce::int64* length = nullptr)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        if (reader == nullptr)
            return {};

        if (length != nullptr)
            *length = reader->lengthInSamples;

        return { reader->getFormatName(), reader->numChannels, reader->bitsPerSample, reader->usesFloatingPointData,
                 reader->sampleRate };
    }
} // namespace audio_files
