#include "engine/IrFiles.h"

#include "engine/CompressedAudio.h"
#include "engine/RegularFiles.h"

namespace hollvane
{

std::vector<float> makeWaveform (const juce::AudioBuffer<float>& ir)
{
    std::vector<float> bins ((size_t) waveformPoints, 0.0f);
    const juce::int64 n = ir.getNumSamples();

    if (n <= 0 || ir.getNumChannels() <= 0)
        return bins;

    for (juce::int64 i = 0; i < waveformPoints; ++i)
    {
        const auto start = i * n / waveformPoints;
        const auto end = std::min (std::max (start + 1, (i + 1) * n / waveformPoints), n);
        float peak = 0.0f;

        for (int c = 0; c < ir.getNumChannels(); ++c)
            peak = std::max (peak, ir.getMagnitude (c, (int) start, (int) (end - start)));

        bins[(size_t) i] = peak;
    }

    const float largest = std::max (*std::max_element (bins.begin(), bins.end()), 1.0e-9f);

    for (auto& b : bins)
        b /= largest;

    return bins;
}

juce::String fileNameOfPath (const juce::String& path)
{
    const int cut = std::max (path.lastIndexOfChar ('/'), path.lastIndexOfChar ('\\'));
    return path.substring (cut + 1);
}

juce::File fileFromStoredPath (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

namespace
{
    bool storesPlainSamples (const juce::AudioFormatReader& reader)
    {
        const auto format = reader.getFormatName();
        return format == "WAV file" || format == "AIFF file";
    }

    /** Plain sample formats of a width JUCE's readers decode; a header that
        claims another width describes no file they can read. */
    bool hasReadableSampleWidth (const juce::AudioFormatReader& reader)
    {
        if (! storesPlainSamples (reader))
            return true;

        const auto bits = reader.bitsPerSample;
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    /** Frames the file's bytes can hold when its samples are stored plainly;
        for compressed formats the two-second and frame limits bound it. */
    juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, const juce::File& file)
    {
        if (! storesPlainSamples (reader))
            return maxIrFrames;

        const auto bytesPerFrame = (juce::int64) std::max (1u, reader.bitsPerSample / 8) * std::max (1u, reader.numChannels);
        return file.getSize() / bytesPerFrame;
    }

    /** Whether every sample is a number the engine can work with. A float
        file can hold NaN, infinities or values near the largest float, and
        any of them would make every block the slot plays non-finite. */
    bool holdsPlayableSamples (const juce::AudioBuffer<float>& samples)
    {
        for (int c = 0; c < samples.getNumChannels(); ++c)
        {
            const auto* data = samples.getReadPointer (c);

            for (int i = 0; i < samples.getNumSamples(); ++i)
                if (! (std::abs (data[i]) <= maxIrSampleMagnitude)) // false for NaN too
                    return false;
        }

        return true;
    }
} // namespace

bool readIrFile (juce::AudioFormatManager& formats, const juce::File& file, IrFileContents& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "File not found";
        return false;
    }

    // A FIFO or a device would block the reader, or never end.
    if (! isRegularFile (file))
    {
        error = "Unsupported audio file";
        return false;
    }

    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || ! hasReadableSampleWidth (*reader))
    {
        error = "Unsupported audio file";
        return false;
    }

    const int channels = juce::jlimit (1, 2, (int) reader->numChannels);
    const double rate = reader->sampleRate;

    // Two seconds of the file's own rate, worked out in 64 bits: a header can
    // claim any rate and any length.
    const auto twoSeconds = rate > 0.0 && std::isfinite (rate) ? (juce::int64) std::min (rate * 2.0, (double) maxIrFrames) : 0;
    const auto frames = std::max<juce::int64> (0, std::min ({ reader->lengthInSamples, twoSeconds, maxIrFrames,
                                                              framesTheFileCanHold (*reader, file) }));

    // JUCE's readers of compressed formats stand in silence for what they
    // cannot decode; a file cut short must not load as a silent cabinet.
    // Nor one cut before its first audio, which JUCE reads as no samples.
    if (const auto decoded = framesThatDecode (file, reader->getFormatName(), frames);
        decoded >= 0 && (decoded < frames || frames == 0))
    {
        error = "Could not read impulse";
        return false;
    }

    juce::AudioBuffer<float> samples (channels, (int) frames);
    samples.clear();

    if (frames > 0 && ! reader->read (&samples, 0, (int) frames, 0, true, channels == 2))
    {
        error = "Could not read impulse";
        return false;
    }

    if (! holdsPlayableSamples (samples))
    {
        error = "Could not read impulse";
        return false;
    }

    result.samples = std::move (samples);
    result.sampleRate = rate;
    return true;
}

} // namespace hollvane
