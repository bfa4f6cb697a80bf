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
    juce::int64 framesTheBytesCanHold (const juce::AudioFormatReader& reader, const juce::MemoryBlock& bytes)
    {
        if (! storesPlainSamples (reader))
            return maxIrFrames;

        const auto bytesPerFrame = (juce::int64) std::max (1u, reader.bitsPerSample / 8) * std::max (1u, reader.numChannels);
        return (juce::int64) bytes.getSize() / bytesPerFrame;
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

    /** Whether a format takes a file of the name, by its extension, as
        JUCE's File::hasFileExtension compares them. */
    bool formatTakesName (const juce::AudioFormat& format, const juce::String& fileName)
    {
        for (const auto& extension : format.getFileExtensions())
            if (fileName.endsWithIgnoreCase (extension.startsWithChar ('.') ? extension : "." + extension))
                return true;

        return false;
    }

    /** The bytes of a file as a stream that notes any read that runs past
        their end. */
    class ByteStream : public juce::MemoryInputStream
    {
    public:
        explicit ByteStream (const juce::MemoryBlock& bytes) : juce::MemoryInputStream (bytes, false) {}

        int read (void* destination, int howMany) override
        {
            const int count = juce::MemoryInputStream::read (destination, howMany);
            ranPastTheEnd = ranPastTheEnd || count < howMany;
            return count;
        }

        bool ranPastTheEnd = false;
    };

    /** A reader of the bytes from the first format, in the manager's order,
        that takes the name and opens them, as the manager picks one for a
        file; the stream it reads through, or null when none does. */
    std::unique_ptr<juce::AudioFormatReader> readerFor (juce::AudioFormatManager& formats, const juce::MemoryBlock& bytes,
                                                       const juce::String& fileName, ByteStream*& stream)
    {
        for (auto* format : formats)
        {
            if (! formatTakesName (*format, fileName))
                continue;

            auto candidate = std::make_unique<ByteStream> (bytes);
            auto* const candidateStream = candidate.get();

            if (std::unique_ptr<juce::AudioFormatReader> reader { format->createReaderFor (candidate.release(), true) })
            {
                stream = candidateStream;
                return reader;
            }
        }

        return nullptr;
    }

    bool readIrBytes (juce::AudioFormatManager& formats, const juce::MemoryBlock& bytes, bool wholeFile,
                      const juce::String& fileName, IrFileContents& result, juce::String& error)
    {
        ByteStream* stream = nullptr;
        const auto reader = readerFor (formats, bytes, fileName, stream);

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
                                                                  framesTheBytesCanHold (*reader, bytes) }));

        // JUCE's readers of compressed formats stand in silence for what they
        // cannot decode; a file cut short must not load as a silent cabinet.
        // Nor one cut before its first audio, which JUCE reads as no samples.
        // The count runs over the very bytes JUCE decodes below.
        if (const auto decoded = framesThatDecode (bytes, reader->getFormatName(), frames);
            decoded >= 0 && (decoded < frames || frames == 0))
        {
            error = "Could not read impulse";
            return false;
        }

        juce::AudioBuffer<float> samples (channels, (int) frames);
        samples.clear();
        stream->ranPastTheEnd = false;

        if (frames > 0 && ! reader->read (&samples, 0, (int) frames, 0, true, channels == 2))
        {
            error = "Could not read impulse";
            return false;
        }

        // Only the start of a long file is in memory: plain samples that lie
        // beyond it would come as silence. (What a codec decodes from it was
        // counted above.)
        if ((! wholeFile && storesPlainSamples (*reader) && stream->ranPastTheEnd) || ! holdsPlayableSamples (samples))
        {
            error = "Could not read impulse";
            return false;
        }

        result.samples = std::move (samples);
        result.sampleRate = rate;
        return true;
    }
} // namespace

bool readIrFromMemory (juce::AudioFormatManager& formats, const juce::MemoryBlock& bytes, const juce::String& fileName,
                       IrFileContents& result, juce::String& error)
{
    return readIrBytes (formats, bytes, true, fileName, result, error);
}

bool readIrFile (juce::AudioFormatManager& formats, const juce::File& file, IrFileContents& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "File not found";
        return false;
    }

    // Read once: a file replaced while it loads (by a sync client, or a
    // download that finishes) must not have one version checked and
    // another decoded. Only regular files are read, since a FIFO or a
    // device would block the read, or never end.
    const auto start = readRegularFileStart (file, maxIrBytesRead);

    if (! start.has_value())
    {
        error = "Unsupported audio file";
        return false;
    }

    return readIrBytes (formats, start->bytes, start->wholeFile, file.getFileName(), result, error);
}

} // namespace hollvane
