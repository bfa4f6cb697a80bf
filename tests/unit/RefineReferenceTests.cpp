// The Refine design held to reference vectors from an independent design in
// double precision (tools/make_refine_vectors.py writes them), for measured
// curves that are not flat and for IRs with real spectra: every constant of
// the design changes some of these numbers by more than float accuracy.

#include "engine/FactoryBank.h"
#include "engine/RefineDesign.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace hollvane;

namespace
{
    // What single precision leaves of a double design (a float FFT, float
    // smoothing sums and interpolation): the plug-in agreed to within 3.5e-5 dB
    // and 3.6e-7 of a sample when these were written.
    constexpr float measuredToleranceDb = 1.0e-4f;
    constexpr float correctionToleranceDb = 1.0e-4f;
    constexpr float sampleTolerance = 1.5e-6f;

    const juce::var& reference()
    {
        // Parsed once, on the first call, and shared by every test here. If the file is missing or
        // is not JSON, the result holds no arrays, so each test's `ASSERT_NE (…, nullptr)` is what
        // reports it.
        static const juce::var parsed = juce::JSON::parse (juce::File (HOLLVANE_UNIT_FIXTURES).getChildFile ("refine_reference.json"));
        return parsed;
    }

    // Each element goes through double and then float, so a value is rounded once to float
    // precision. A var that is not an array gives an empty vector, which the callers' size
    // assertions then catch.
    std::vector<float> floats (const juce::var& list)
    {
        std::vector<float> values;

        if (const auto* array = list.getArray())
            for (const auto& v : *array)
                values.push_back (static_cast<float> (static_cast<double> (v)));

        return values;
    }

    // Narrows the same way as `floats`, so the design receives the reference file's settings
    // rounded once to float.
    float settingOf (const juce::var& design, const char* name)
    {
        return static_cast<float> (static_cast<double> (design[name]));
    }

    juce::String describe (const juce::var& design)
    {
        // Labels a failure with the three settings that produced it.
        return "amount " + design["amount"].toString() + ", body " + design["body"].toString() + ", soul " + design["soul"].toString();
    }

    /** Where two runs of numbers differ most, for one failure per curve
        rather than one per band. */
    struct WorstDifference
    {
        // Starting at zero means identical runs report index 0 with both values at zero.
        float difference = 0.0f;
        std::size_t index = 0;
        float actual = 0.0f, expected = 0.0f;
    };

    WorstDifference worstDifference (const std::vector<float>& actual, const std::vector<float>& expected)
    {
        WorstDifference worst;

        // Only the shorter run's length is compared. A difference equal to the current worst does
        // not replace it, so the earliest index is kept: differences 0.1, 0.3, 0.3 report index 1.
        for (std::size_t i = 0; i < std::min (actual.size(), expected.size()); ++i)
            if (const float d = std::abs (actual[i] - expected[i]); ! (d <= worst.difference))
                worst = { d, i, actual[i], expected[i] };

        return worst;
    }

    void expectCurvesNear (const std::vector<float>& actual, const std::vector<float>& expected, float tolerance, const juce::String& what)
    {
        // An ASSERT here leaves only this helper, not the calling test. Both sizes are required to
        // be numProfileBands so that the comparison covers every band.
        ASSERT_EQ (actual.size(), numProfileBands) << what;
        ASSERT_EQ (expected.size(), numProfileBands) << what;

        const auto worst = worstDifference (actual, expected);
        EXPECT_LE (worst.difference, tolerance) << what << ", band " << worst.index << ": " << worst.actual
                                                << " dB where the reference has " << worst.expected;
    }

    /** A factory IR as the plug-in reads it: its embedded WAV through JUCE. */
    juce::AudioBuffer<float> factoryIr (const juce::String& resourceName)
    {
        int size = 0;
        // The resource's bytes and their count come back through `size`.
        const char* data = findFactoryResource (resourceName.toRawUTF8(), size);
        juce::WavAudioFormat wav;
        // The stream wraps the resource's bytes without copying them (`false`). Passing `true`
        // hands the stream to the reader, which deletes it.
        const std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));

        juce::AudioBuffer<float> ir;

        if (reader == nullptr)
        {
            // A non-fatal failure with an empty buffer; the caller's channel and sample count
            // assertions then stop that test.
            ADD_FAILURE() << "no WAV data for " << resourceName;
            return ir;
        }

        ir.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // Reads every frame from the start of the file, with both flags set to use the left and
        // right channels.
        reader->read (&ir, 0, ir.getNumSamples(), 0, true, true);
        return ir;
    }

    juce::AudioBuffer<float> sourceOf (const juce::var& entry)
    {
        // A source is either a named factory resource or inline samples, given as one array per
        // channel.
        const auto& source = entry["source"];

        if (source.hasProperty ("factoryResource"))
            return factoryIr (source["factoryResource"].toString());

        const auto* channels = source["samples"].getArray();
        juce::AudioBuffer<float> ir (channels->size(), (int) entry["numSamples"]);

        for (int c = 0; c < ir.getNumChannels(); ++c)
        {
            // Each inline channel may hold at most numSamples values, since all of them are copied
            // into a buffer of that length.
            const auto samples = floats (channels->getReference (c));
            std::copy (samples.begin(), samples.end(), ir.getWritePointer (c));
        }

        return ir;
    }
} // namespace

TEST (RefineReference, LimitCurvesHoldTheTabledValues)
{
    // One tabled row per LimitRow, compared with EXPECT_EQ rather than a tolerance. The float
    // table has to equal the reference exactly after it is narrowed to float.
    const auto* rows = reference()["limitCurves"].getArray();
    ASSERT_NE (rows, nullptr) << "the reference file did not load";
    ASSERT_EQ (rows->size(), (int) LimitRow::count);

    for (std::size_t row = 0; row < LimitRow::count; ++row)
    {
        const auto expected = floats (rows->getReference ((int) row));
        ASSERT_EQ (expected.size(), numProfileBands);

        for (std::size_t i = 0; i < numProfileBands; ++i)
            EXPECT_EQ (refineLimitCurves[row][i], expected[i]) << "row " << row << ", band " << i;
    }
}

TEST (RefineReference, CorrectionsOfMeasuredCurves)
{
    const auto* cases = reference()["corrections"].getArray();
    ASSERT_NE (cases, nullptr) << "the reference file did not load";

    // Each entry holds one measured curve, designed under several amount, body and soul settings.
    for (const auto& entry : *cases)
    {
        const auto measured = floats (entry["measured"]);

        for (const auto& setting : *entry["settings"].getArray())
        {
            const auto correction = designRefineCorrection (measured, settingOf (setting, "amount"),
                                                            settingOf (setting, "body"), settingOf (setting, "soul"));
            expectCurvesNear (correction, floats (setting["correction"]), correctionToleranceDb,
                              entry["name"].toString() + ", " + describe (setting));
        }
    }
}

TEST (RefineReference, VariantsOfIrs)
{
    const auto* cases = reference()["variants"].getArray();
    ASSERT_NE (cases, nullptr) << "the reference file did not load";
    // Exactly three IRs are expected, so a truncated reference file fails here rather than passing
    // on fewer cases.
    ASSERT_EQ (cases->size(), 3);

    for (const auto& entry : *cases)
    {
        const auto name = entry["name"].toString();
        const auto source = sourceOf (entry);
        // The JSON number converts to double through juce::var.
        const double sampleRate = entry["sampleRate"];
        ASSERT_EQ (source.getNumChannels(), (int) entry["numChannels"]) << name;
        ASSERT_EQ (source.getNumSamples(), (int) entry["numSamples"]) << name;

        // The band curve the design starts from.
        const auto expectedMeasured = floats (entry["measured"]);
        // The measured curve is checked on its own first, so a fault in measuring is not mistaken
        // for a fault in the correction.
        expectCurvesNear (RefineVariantDesigner (source, sampleRate).measuredCurve(), expectedMeasured, measuredToleranceDb, name);

        for (const auto& design : *entry["designs"].getArray())
        {
            const auto what = name + ", " + describe (design);
            const float amount = settingOf (design, "amount");
            const float body = settingOf (design, "body");
            const float soul = settingOf (design, "soul");

            // The correction, from the reference's own measured curve so that
            // the two steps are held apart.
            expectCurvesNear (designRefineCorrection (expectedMeasured, amount, body, soul), floats (design["correction"]),
                              correctionToleranceDb, what);

            // A design without samples checks only its correction, and skips designing the full
            // variant.
            if (! design.hasProperty ("samples"))
                continue;

            const auto designed = designRefineVariant (source, sampleRate, amount, body, soul);
            // Sample positions are stored as floats and cast to int. This is exact for indices
            // below 2^24.
            const auto indices = floats (design["sampleIndices"]);
            const auto* channels = design["samples"].getArray();
            ASSERT_EQ (channels->size(), designed.getNumChannels()) << what;

            for (int c = 0; c < designed.getNumChannels(); ++c)
            {
                const auto expected = floats (channels->getReference (c));
                ASSERT_EQ (expected.size(), indices.size()) << what;

                std::vector<float> actual;

                for (const float n : indices)
                    actual.push_back (designed.getSample (c, (int) n));

                // One failure per channel, naming the sample index where the design and the
                // reference differ most.
                const auto worst = worstDifference (actual, expected);
                EXPECT_LE (worst.difference, sampleTolerance) << what << ", channel " << c << ", sample " << indices[worst.index]
                                                              << ": " << worst.actual << " where the reference has " << worst.expected;
            }
        }
    }
}
