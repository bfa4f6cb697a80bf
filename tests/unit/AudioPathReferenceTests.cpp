// The audio path against tools/audio_path_reference.py, which computes the
// expected output from the audio path's description on its own: direct
// convolutions of the variant IRs, the morph and its loudness compensation,
// the gain glide, tilts, blend and L/R, trim and output ramp, all per sample.
// The scene moves every one of those while audio plays, so that the output
// is checked during the ramps as well as after them.

#include "engine/AudioPath.h"
#include "engine/MorphAndTilt.h"
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "engine/SlotAnalysis.h"
#include "engine/SlotDesign.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <iomanip>
#include <sstream>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int preparedBlock = 256;

    // What the reference reads of each block: the parameters as the audio path sees them.
    constexpr const char* sceneParameters[] = {
        ParamIds::refine, ParamIds::body, ParamIds::soul, ParamIds::blend, ParamIds::levelA, ParamIds::levelB,
        ParamIds::tiltA, ParamIds::tiltB, ParamIds::postTilt, ParamIds::fxBypass, ParamIds::postMode, ParamIds::stereoLr,
    };

    /** A little JSON, with every float written so that it reads back exactly. */
    class JsonWriter
    {
    public:
        JsonWriter() { out << std::setprecision (17); }

        JsonWriter& raw (const std::string& text) { out << text; return *this; }
        JsonWriter& key (const char* name) { out << '"' << name << "\":"; return *this; }
        JsonWriter& number (double x) { out << x; return *this; }

        template <typename Range>
        JsonWriter& numbers (const Range& values)
        {
            out << '[';
            bool first = true;

            for (const auto x : values)
            {
                out << (first ? "" : ",") << (double) x;
                first = false;
            }

            out << ']';
            return *this;
        }

        JsonWriter& channels (const juce::AudioBuffer<float>& audio)
        {
            out << '[';

            for (int c = 0; c < audio.getNumChannels(); ++c)
            {
                out << (c > 0 ? "," : "");
                numbers (std::vector<float> (audio.getReadPointer (c), audio.getReadPointer (c) + audio.getNumSamples()));
            }

            out << ']';
            return *this;
        }

        std::string text() const { return out.str(); }

    private:
        std::ostringstream out;
    };

    struct BlockRecord
    {
        int size = 0;
        std::vector<float> parameters;
        float outputRampTarget = 1.0f;
    };

    /** Runs the reference script on the scene; returns its output (channel
        after channel, then the ramp flags) or fails the test. */
    std::vector<double> runReference (const TempFolder& folder, const std::string& scene)
    {
        const auto sceneFile = folder.get().getChildFile ("scene.json");
        const auto outputFile = folder.get().getChildFile ("expected.bin");
        EXPECT_TRUE (sceneFile.replaceWithText (juce::String (scene)));

        juce::ChildProcess python;
        const juce::StringArray command { HOLLVANE_PYTHON, HOLLVANE_REFERENCE_SCRIPT,
                                          sceneFile.getFullPathName(), outputFile.getFullPathName() };

        if (! python.start (command))
        {
            ADD_FAILURE() << "could not start " << HOLLVANE_PYTHON;
            return {};
        }

        const auto messages = python.readAllProcessOutput();

        if (! python.waitForProcessToFinish (300000) || python.getExitCode() != 0)
        {
            ADD_FAILURE() << "the reference script failed:\n" << messages;
            return {};
        }

        juce::MemoryBlock bytes;
        outputFile.loadFileAsData (bytes);
        std::vector<double> result (bytes.getSize() / sizeof (double));
        std::memcpy (result.data(), bytes.getData(), result.size() * sizeof (double));
        return result;
    }

    juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& ir, int delay, float gain)
    {
        juce::AudioBuffer<float> result (1, ir.getNumSamples() + delay);
        result.clear();
        result.addFrom (0, delay, ir, 0, 0, ir.getNumSamples(), gain);
        return result;
    }
} // namespace

TEST (AudioPathReference, ASceneWithEveryControlMovingMatchesTheReferenceSampleBySample)
{
    // The audio path on its own, playing a slot bank of its own.
    const TempFolder folder;
    harness::SlotBankRig rig;
    AudioPath path;
    auto values = defaultParameterValues();

    // The scene names its parameters as text: their rows in the table.
    const auto at = [&] (const char* id) -> float&
    {
        const auto& table = parameterTable;

        for (size_t i = 0; i < table.size(); ++i)
            if (juce::String (table[i].id) == id)
                return values.plain[i];

        throw std::invalid_argument (id);
    };

    const auto set = [&] (const char* id, float value)
    {
        at (id) = value;

        if (juce::String (id) == ParamIds::blend)
            rig.blend = value;
    };

    // Slot A: a quiet stereo IR, so its loudness gain is well above 1. Slot B:
    // a loud mono IR, so its gain is well below 1, that starts later than A
    // and in opposite polarity, so that aligning it to A moves and inverts it.
    auto irA = harness::decayingIr (384, 2, 17);
    irA.applyGain (0.04f);
    auto irB = delayed (harness::decayingIr (330, 1, 17), 23, -6.0f);

    const std::pair<const char*, float> start[] = {
        { ParamIds::refine, 1.2f }, { ParamIds::body, 0.5f }, { ParamIds::soul, -0.4f }, { ParamIds::blend, 0.35f },
        { ParamIds::levelA, -3.0f }, { ParamIds::levelB, 4.0f }, { ParamIds::tiltA, 3.0f }, { ParamIds::tiltB, -2.0f },
        { ParamIds::postTilt, 4.0f },
    };

    for (const auto& [id, value] : start)
        set (id, value);

    path.prepare (rate, preparedBlock, 2, values);
    rig.slots.prepare ({ rate, (juce::uint32) preparedBlock, 2 });
    rig.load (Slot::A, irA, rate);
    rig.load (Slot::B, irB, rate);
    auto& slotA = rig.slots.playing (Slot::A);
    auto& slotB = rig.slots.playing (Slot::B);
    ASSERT_TRUE (slotB.alignedToA.load());

    // What the slots play, through the engine's public design functions.
    auto workingB = irB;
    const auto alignment = findAlignment (irA, irB);
    ASSERT_NE (alignment.lag, 0);
    ASSERT_TRUE (alignment.invert);
    shiftAndInvert (workingB, alignment.lag, alignment.invert);
    const std::array designs { designSlot (irA, rate, false), designSlot (workingB, rate, false) };

    const float gainA = designs[0].gain, gainB = designs[1].gain;
    ASSERT_GT (gainA, 2.0f);
    ASSERT_LT (gainB, 0.5f);
    ASSERT_EQ (slotA.gainTarget.load(), gainA);
    ASSERT_EQ (slotB.gainTarget.load(), gainB);

    // The morph must raise the level somewhere in the scene, or a morph gain
    // stuck at 1 would pass.
    ASSERT_GT (morphGain (designs[0].gramMatrix, 1.0f, -0.6f, 1.0f), 1.05f);

    // What happens when, in samples from the start.
    const std::vector<std::pair<int, std::function<void()>>> events {
        { 2400,  [&] { set (ParamIds::body, -0.6f);
                       set (ParamIds::soul, 1.0f);
                       set (ParamIds::refine, 2.0f); } },
        { 5000,  [&] { set (ParamIds::tiltA, -4.5f);
                       set (ParamIds::tiltB, 1.5f);
                       set (ParamIds::levelB, -6.0f);
                       set (ParamIds::blend, 0.8f); } },
        { 9000,  [&] { set (ParamIds::body, 0.0f);
                       set (ParamIds::soul, -1.0f);
                       set (ParamIds::refine, 0.6f); } },
        { 11000, [&] { set (ParamIds::stereoLr, 1.0f); } },
        { 13000, [&] { set (ParamIds::levelA, 6.0f);
                       set (ParamIds::tiltB, -6.0f); } },
        { 15000, [&] { set (ParamIds::stereoLr, 0.0f);
                       path.setOutputRampTarget (0.3f); } },
        { 17000, [&] { set (ParamIds::fxBypass, 1.0f); } },
        { 18000, [&] { set (ParamIds::fxBypass, 0.0f); } },
        // POST mode while the morph is away from 0: it glides to 0 meanwhile.
        { 19500, [&] { set (ParamIds::postMode, 1.0f); } },
        { 23000, [&] { set (ParamIds::postMode, 0.0f);
                       path.setOutputRampTarget (1.0f); } },
        // Into the snapped end of the blend, where B plays alone.
        { 25000, [&] { set (ParamIds::blend, 0.999f); } },
    };

    constexpr int totalLength = 28000;
    juce::AudioBuffer<float> input (2, totalLength), output (2, totalLength);
    juce::Random random (99);

    for (int i = 0; i < totalLength; ++i)
    {
        const double t = i / rate;
        input.setSample (0, i, (float) (0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t) + 0.2 * (random.nextFloat() - 0.5f)));
        input.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 1900.0 * t) + 0.2 * (random.nextFloat() - 0.5f)));
    }

    // Blocks of many sizes, one of them longer than prepared.
    const int blockSizes[] = { 256, 100, 37, 256, 600, 1, 200, 64, 255 };
    std::vector<BlockRecord> blocks;
    size_t nextEvent = 0;

    for (int position = 0, b = 0; position < totalLength; ++b)
    {
        const int n = std::min (blockSizes[b % (int) std::size (blockSizes)], totalLength - position);

        while (nextEvent < events.size() && events[nextEvent].first <= position)
            events[nextEvent++].second();

        BlockRecord record;
        record.size = n;

        for (const auto* id : sceneParameters)
            record.parameters.push_back (at (id));

        record.outputRampTarget = path.getOutputRampTarget();
        blocks.push_back (record);

        juce::AudioBuffer<float> block (2, n);

        for (int c = 0; c < 2; ++c)
            block.copyFrom (c, 0, input, c, position, n);

        {
            const juce::ScopedLock betweenBlocks (rig.betweenBlocks);
            path.process (block, values, rig.slots);
        }

        for (int c = 0; c < 2; ++c)
            output.copyFrom (c, position, block, c, 0, n);

        position += n;
    }

    ASSERT_EQ (nextEvent, events.size());

    JsonWriter scene;
    scene.raw ("{").key ("sampleRate").number (rate).raw (",").key ("slots").raw ("[");

    for (size_t s = 0; s < designs.size(); ++s)
    {
        scene.raw (s > 0 ? ",{" : "{").key ("ready").raw ("true,").key ("gain").number (designs[s].gain)
             .raw (",").key ("gram").numbers (designs[s].gramMatrix).raw (",").key ("variants").raw ("[");

        for (size_t v = 0; v < designs[s].variants.size(); ++v)
            scene.raw (v > 0 ? "," : "").channels (designs[s].variants[v]);

        scene.raw ("]}");
    }

    scene.raw ("],").key ("blocks").raw ("[");

    for (size_t b = 0; b < blocks.size(); ++b)
    {
        scene.raw (b > 0 ? ",{" : "{").key ("size").number (blocks[b].size).raw (",").key ("params").raw ("{");

        for (size_t p = 0; p < std::size (sceneParameters); ++p)
            scene.raw (p > 0 ? "," : "").key (sceneParameters[p]).number (blocks[b].parameters[p]);

        scene.raw ("},").key ("outputRampTarget").number (blocks[b].outputRampTarget).raw ("}");
    }

    scene.raw ("],").key ("input").channels (input).raw ("}");

    const auto expected = runReference (folder, scene.text());
    ASSERT_EQ (expected.size(), (size_t) totalLength * 3);

    const auto expectedAt = [&] (int c, int i) { return expected[(size_t) c * totalLength + (size_t) i]; };
    const auto moving = [&] (int i) { return expected[2 * (size_t) totalLength + (size_t) i] != 0.0; };

    double peak = 0.0;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < totalLength; ++i)
            peak = std::max (peak, std::abs (expectedAt (c, i)));

    ASSERT_GT (peak, 0.05);
    const double tolerance = 1.0e-5 * peak;

    // The worst error while something ramps or glides, and while all is settled.
    std::array<double, 2> worst {};
    std::array<int, 2> counted {};

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < totalLength; ++i)
        {
            const auto region = (size_t) (moving (i) ? 0 : 1);
            const double error = std::abs (output.getSample (c, i) - expectedAt (c, i));
            worst[region] = std::max (worst[region], error);
            ++counted[region];
            ASSERT_LE (error, tolerance) << "channel " << c << ", sample " << i << (moving (i) ? " (ramping)" : " (settled)")
                                         << ": " << output.getSample (c, i) << " instead of " << expectedAt (c, i);
        }

    EXPECT_GT (counted[0], 10000) << "too little of the scene ramps";
    EXPECT_GT (counted[1], 10000) << "too little of the scene is settled";
    std::cout << "worst error ramping " << worst[0] / peak << ", settled " << worst[1] / peak << " of the peak\n";
}
