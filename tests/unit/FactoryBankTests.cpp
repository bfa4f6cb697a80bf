/*
 * Checks the built-in bank of impulse-response WAV resources against a local table that gives each
 * entry's resource name, file name and sample count in bank order. The table is compared with the
 * lookup tables, findFactoryResource and getFactoryResourceFileName. Helpers then walk each file's
 * RIFF chunks, decode it through JUCE's reader, and take a zero-padded 32768-point FFT of it. From
 * that spectrum the tests require a mono, 24-bit, 44.1 kHz response with a prompt onset, no DC
 * offset and a falling top. They also require that no two entries are too alike, either by
 * waveform or by spectral shape.
 */
#include "engine/FactoryBank.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

using namespace hollvane;

namespace
{
    // Sample counts of the two IR lengths in the bank; each row carries one of them, and the first
    // test infers file size and chunk layout from which one it is.
    constexpr int shortLength = 2048;
    constexpr int longLength = 8192;

    struct BankRow
    {
        const char* resourceName;
        const char* fileName;
        int samples;
    };

    // Must stay in the order of factoryResourceNames, because the first test compares row i with
    // entry i; the static_assert below ties the row count to numFactoryResources.
    constexpr BankRow bank[] = {
        { "AQUA_wav", "AQUA.wav", shortLength },           { "AZURE__wav", "AZURE .wav", shortLength },
        { "AZURE2__wav", "AZURE2 .wav", shortLength },     { "AZURE3__wav", "AZURE3 .wav", shortLength },
        { "BLACK_WAV", "BLACK.WAV", longLength },          { "BLUE_wav", "BLUE.wav", shortLength },
        { "BROWN_wav", "BROWN.wav", shortLength },         { "CORAL_wav", "CORAL.wav", shortLength },
        { "CRIMSON_wav", "CRIMSON.wav", shortLength },     { "CYAN_wav", "CYAN.wav", longLength },
        { "GOLD_wav", "GOLD.wav", shortLength },           { "GREEN_wav", "GREEN.wav", shortLength },
        { "GREY_wav", "GREY.wav", shortLength },           { "LEAD_wav", "LEAD.wav", shortLength },
        { "LEAD2_wav", "LEAD2.wav", shortLength },         { "LEAD3_wav", "LEAD3.wav", shortLength },
        { "LEAD4_wav", "LEAD4.wav", shortLength },         { "LEAD5_wav", "LEAD5.wav", shortLength },
        { "LIME_wav", "LIME.wav", longLength },            { "MAGENTA_wav", "MAGENTA.wav", longLength },
        { "MAROON_wav", "MAROON.wav", longLength },        { "ORANGE_wav", "ORANGE.wav", longLength },
        { "ORCHID_wav", "ORCHID.wav", longLength },        { "PINK_wav", "PINK.wav", longLength },
        { "PURPLE_wav", "PURPLE.wav", longLength },        { "RED_wav", "RED.wav", shortLength },
        { "SILVER_wav", "SILVER.wav", longLength },        { "VIOLET_wav", "VIOLET.wav", shortLength },
        { "WHITE_wav", "WHITE.wav", longLength },          { "YELLOW_wav", "YELLOW.wav", shortLength },
    };
    static_assert (std::size (bank) == numFactoryResources);

    std::uint32_t readLittleEndian32 (const char* bytes)
    {
        return juce::ByteOrder::littleEndianInt (bytes);
    }

    /** The chunk IDs of a RIFF/WAVE file in file order; empty when the RIFF
        header, a chunk size or the total does not add up. */
    std::vector<std::string> chunkIds (const char* data, int size)
    {
        // The RIFF size field counts everything after its own 8 bytes, so a 6928-byte file must
        // store 6920 there.
        if (size < 12 || std::memcmp (data, "RIFF", 4) != 0 || std::memcmp (data + 8, "WAVE", 4) != 0
            || readLittleEndian32 (data + 4) != (std::uint32_t) size - 8)
            return {};

        std::vector<std::string> ids;

        // The position is 64-bit so that adding a chunk size of up to 0xFFFFFFFF cannot overflow
        // before the bounds check below.
        for (std::int64_t pos = 12; pos < size;)
        {
            // A trailing fragment too short for an 8-byte chunk header makes the whole file count
            // as malformed rather than being skipped.
            if (pos + 8 > size)
                return {};

            const auto chunkSize = (std::int64_t) readLittleEndian32 (data + pos + 4);
            ids.emplace_back (data + pos, 4);
            // Skips the 8-byte chunk header and the payload, plus one pad byte when the size is
            // odd, since RIFF keeps chunks on even offsets; a 5-byte chunk advances pos by 14.
            pos += 8 + chunkSize + (chunkSize & 1);

            if (pos > size)
                return {};
        }

        return ids;
    }

    // Decoded form of one IR: the reader's format fields and the samples of the first channel
    // only.
    struct LoadedIr
    {
        int channels = 0;
        double sampleRate = 0;
        unsigned int bitsPerSample = 0;
        std::vector<float> samples;
    };

    LoadedIr loadThroughJuce (const char* data, int size)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        // The memory stream wraps the bytes without copying them (its last argument is false), so
        // data must outlive the reader, which is destroyed when this function returns.
        const std::unique_ptr<juce::AudioFormatReader> reader {
            formats.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, (size_t) size, false))
        };

        // An unrecognised file gives a default LoadedIr with zero channels and no samples, which
        // the tests' channel and length assertions then reject.
        if (reader == nullptr)
            return {};

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        // Only channel 0 is kept; mono-ness is checked through channels, not through this vector.
        const float* channel = audio.getReadPointer (0);
        return { (int) reader->numChannels, reader->sampleRate, reader->bitsPerSample,
                 std::vector<float> (channel, channel + audio.getNumSamples()) };
    }

    // 2^15 = 32768 points, longer than the 8192-sample IRs, so every response fits with zero
    // padding; at 44.1 kHz one bin spans about 1.346 Hz.
    constexpr int fftOrder = 15;
    constexpr int fftSize = 1 << fftOrder;
    constexpr double binHz = 44100.0 / fftSize;

    /** Power per bin, bins 0 to fftSize / 2, of the zero-padded response. */
    std::vector<double> powerSpectrum (const std::vector<float>& impulse)
    {
        // JUCE's frequency-only transform needs a buffer twice the FFT size; the impulse fills the
        // front and the rest stays zero.
        std::vector<float> work (2 * fftSize, 0.0f);
        std::copy (impulse.begin(), impulse.end(), work.begin());
        juce::dsp::FFT (fftOrder).performFrequencyOnlyForwardTransform (work.data(), true);

        // 16385 bins cover DC through Nyquist; the transform leaves magnitudes in the first half,
        // which are squared here into power.
        std::vector<double> power (fftSize / 2 + 1);
        std::transform (work.begin(), work.begin() + (long) power.size(), power.begin(),
                        [] (float m) { return (double) m * m; });
        return power;
    }

    double bandPower (const std::vector<double>& power, double lowHz, double highHz)
    {
        // Bins come from rounding the edge frequencies, and the range is half-open: 1000 to 4000
        // Hz sums bins 743 up to but not including 2972.
        const auto first = power.begin() + std::lround (lowHz / binHz);
        const auto last = power.begin() + std::lround (highHz / binHz);
        return std::accumulate (first, last, 0.0);
    }

    double bandDensityDb (const std::vector<double>& power, double lowHz, double highHz)
    {
        // Dividing by the bin count turns the sum into power per bin, so bands of different widths
        // compare fairly in the neighbouring-band checks of the IR test.
        const auto bins = (double) (std::lround (highHz / binHz) - std::lround (lowHz / binHz));
        return 10.0 * std::log10 (bandPower (power, lowHz, highHz) / bins);
    }

    /** Sixth-octave band levels from 80 Hz to 8 kHz in dB, their mean
        removed, so that two responses compare by shape and not by level. */
    std::vector<double> spectralShape (const std::vector<double>& power)
    {
        std::vector<double> shape;

        // Band k spans 80·2^(k/6) to 80·2^((k+1)/6) Hz: band 0 is 80 to about 89.8 Hz (bins 59 to
        // 67), and band 39 ends near 8.1 kHz.
        for (int band = 0; band < 40; ++band)
            shape.push_back (bandDensityDb (power, 80.0 * std::exp2 (band / 6.0), 80.0 * std::exp2 ((band + 1) / 6.0)));

        // Removing the mean level makes two IRs that differ only by gain give the same shape.
        const double mean = std::accumulate (shape.begin(), shape.end(), 0.0) / (double) shape.size();

        for (auto& level : shape)
            level -= mean;

        return shape;
    }
} // namespace

// Each bank entry must sit at the same index in both name tables, and its bytes must have the size
// and chunk sequence of its length class.
TEST (FactoryBank, TablesHoldTheBankInOrderWithItsSizesAndChunkLayouts)
{
    const std::vector<std::string> shortLayout { "JUNK", "fmt ", "bext", "smpl", "data" };
    const std::vector<std::string> longLayout { "fmt ", "data" };

    for (int i = 0; i < numFactoryResources; ++i)
    {
        const auto& row = bank[i];
        SCOPED_TRACE (row.fileName);

        EXPECT_STREQ (factoryResourceNames[(size_t) i], row.resourceName);
        EXPECT_STREQ (factoryResourceFileNames[(size_t) i], row.fileName);

        int size = -1;
        const char* data = findFactoryResource (row.resourceName, size);
        ASSERT_NE (data, nullptr);
        // Short files hold 2048·3 = 6144 data bytes plus 784 bytes of other chunks and headers;
        // long files hold 8192·3 = 24576 plus 44.
        EXPECT_EQ (size, row.samples == shortLength ? 6928 : 24620);
        EXPECT_EQ (chunkIds (data, size), row.samples == shortLength ? shortLayout : longLayout);
        // The data chunk ends the file, so its header starts 3 bytes per 24-bit mono sample plus 8
        // before the end; for a short file that is 6928 − 6152 = 776.
        EXPECT_EQ (std::memcmp (data + size - row.samples * 3 - 8, "data", 4), 0);
        // The data size field must equal exactly that payload, so no bytes may follow the samples.
        EXPECT_EQ (readLittleEndian32 (data + size - row.samples * 3 - 4), (std::uint32_t) row.samples * 3);
    }
}

// The lookup goes by a hash of the name, and the test expects names whose hash collides with
// AQUA_wav's to return the same pointer and size.
TEST (FactoryBank, FindFactoryResourceMatchesTheHashOfTheName)
{
    int aquaSize = 0;
    const char* aqua = findFactoryResource ("AQUA_wav", aquaSize);
    ASSERT_NE (aqua, nullptr);
    EXPECT_EQ (aquaSize, 6928);

    // Bytes are hashed as signed values: 'f' then 0xdb (-37) adds what 'a'
    // then 'v' add, and "B2" what "AQ" adds.
    const char* const sameHashAsAqua[] = { "B2UA_wav", "AQUA_wf\xdb" };

    for (const char* name : sameHashAsAqua)
    {
        int size = 0;
        EXPECT_EQ (findFactoryResource (name, size), aqua) << name;
        EXPECT_EQ (size, 6928) << name;
    }

    // Case changes, the file name instead of the resource name, a byte one off from a colliding
    // name, the empty string and null must all miss, and a miss must overwrite the stale size with
    // 0.
    const char* const noResource[] = { "aqua_wav", "AQUA.wav", "AQUA_wf\xdc", "", nullptr };

    for (const char* name : noResource)
    {
        int size = 123;
        EXPECT_EQ (findFactoryResource (name, size), nullptr) << (name == nullptr ? "null" : name);
        EXPECT_EQ (size, 0);
    }
}

// Unlike findFactoryResource, this lookup must not accept a hash collision: "B2UA_wav" finds
// AQUA's bytes above but must get no file name here, and a trailing space or a case change also
// fails.
TEST (FactoryBank, GetFactoryResourceFileNameComparesTheNameExactly)
{
    EXPECT_STREQ (getFactoryResourceFileName ("BLACK_WAV"), "BLACK.WAV");
    EXPECT_STREQ (getFactoryResourceFileName ("AZURE__wav"), "AZURE .wav");

    const char* const unknown[] = { "BLACK.WAV", "black_wav", "B2UA_wav", "BLACK_WAV ", "", nullptr };

    for (const char* name : unknown)
        EXPECT_EQ (getFactoryResourceFileName (name), nullptr) << (name == nullptr ? "null" : name);
}

TEST (FactoryBank, EveryIrIsAMonoCabinetResponseWithAnEarlyOnsetAndAFallingTop)
{
    for (const auto& row : bank)
    {
        SCOPED_TRACE (row.fileName);
        int size = 0;
        const char* data = findFactoryResource (row.resourceName, size);
        ASSERT_NE (data, nullptr);

        const auto ir = loadThroughJuce (data, size);
        // The spectral helpers' binHz assumes 44.1 kHz, so the format is asserted before any
        // spectrum is taken.
        ASSERT_EQ (ir.channels, 1);
        EXPECT_EQ (ir.sampleRate, 44100.0);
        EXPECT_EQ (ir.bitsPerSample, 24u);
        ASSERT_EQ ((int) ir.samples.size(), row.samples);

        const auto magnitude = [] (float a, float b) { return std::abs (a) < std::abs (b); };
        // The peak is the largest absolute sample, and it must lie between −6 and −0.5 dBFS.
        const float peak = std::abs (*std::max_element (ir.samples.begin(), ir.samples.end(), magnitude));
        EXPECT_GT (juce::Decibels::gainToDecibels (peak), -6.0f);
        EXPECT_LT (juce::Decibels::gainToDecibels (peak), -0.5f);

        // The onset is the first sample reaching 12 % of the peak, about 18.4 dB below it, and it
        // must fall within the first 64 samples, about 1.45 ms.
        const auto onset = std::find_if (ir.samples.begin(), ir.samples.end(),
                                         [peak] (float x) { return std::abs (x) >= 0.12f * peak; });
        EXPECT_LT (onset - ir.samples.begin(), 64);

        const auto power = powerSpectrum (ir.samples);
        // Bin 0 holds the DC power, which must be more than 40 dB under the strongest bin; hence
        // the "offset" label.
        EXPECT_LT (10.0 * std::log10 (power[0] / *std::max_element (power.begin(), power.end())), -40.0)
            << "offset";
        // Power from 10 to 16 kHz must be at least 15 dB under that from 1 to 4 kHz, and power per
        // bin must drop more than 6 dB from each treble band to the next one up.
        EXPECT_LT (10.0 * std::log10 (bandPower (power, 10000.0, 16000.0) / bandPower (power, 1000.0, 4000.0)), -15.0);
        EXPECT_GT (bandDensityDb (power, 8000.0, 10000.0), bandDensityDb (power, 10000.0, 13000.0) + 6.0);
        EXPECT_GT (bandDensityDb (power, 10000.0, 13000.0), bandDensityDb (power, 13000.0, 16000.0) + 6.0);
    }
}

// Every pair of entries, 435 pairs for 30 entries, must differ both in time-domain correlation and
// in spectral shape.
TEST (FactoryBank, NoTwoIrsAreAlike)
{
    struct Fingerprint
    {
        std::vector<float> waveform;   // the first short length, unit energy
        std::vector<double> shape;
    };

    std::vector<Fingerprint> prints;

    for (const auto& row : bank)
    {
        int size = 0;
        const char* data = findFactoryResource (row.resourceName, size);
        ASSERT_NE (data, nullptr);
        const auto ir = loadThroughJuce (data, size);
        ASSERT_GE ((int) ir.samples.size(), shortLength);

        // Only the first 2048 samples are compared, so short and long IRs are measured over the
        // same span.
        std::vector<float> waveform (ir.samples.begin(), ir.samples.begin() + shortLength);
        const double energy = std::inner_product (waveform.begin(), waveform.end(), waveform.begin(), 0.0);
        ASSERT_GT (energy, 0.0);

        // Scaling to unit energy makes the later inner product of two waveforms a normalised
        // correlation between −1 and 1, independent of level.
        for (auto& x : waveform)
            x = (float) (x / std::sqrt (energy));

        prints.push_back ({ std::move (waveform), spectralShape (powerSpectrum (ir.samples)) });
    }

    for (size_t a = 0; a < prints.size(); ++a)
    {
        for (size_t b = a + 1; b < prints.size(); ++b)
        {
            SCOPED_TRACE (std::string (bank[a].fileName) + " / " + bank[b].fileName);

            const double correlation = std::inner_product (prints[a].waveform.begin(), prints[a].waveform.end(),
                                                           prints[b].waveform.begin(), 0.0);
            // A correlation of 0.95 or more would mean nearly the same waveform up to gain.
            EXPECT_LT (correlation, 0.95);

            double squares = 0.0;

            for (size_t i = 0; i < prints[a].shape.size(); ++i)
                squares += std::pow (prints[a].shape[i] - prints[b].shape[i], 2.0);

            // This is the RMS difference of the mean-removed band levels; at or under 1 dB, the
            // two tonal shapes count as alike.
            EXPECT_GT (std::sqrt (squares / (double) prints[a].shape.size()), 1.0) << "dB RMS apart";
        }
    }
}
