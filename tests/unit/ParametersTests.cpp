/*
 * Tests for the processor's parameter tree: the order and IDs of the hosted parameters, and each
 * parameter's name, range, step, skew and default. They also cover how normalised host values map
 * to plain values, and how switches snap in-between writes to 0 or 1, both in the stored value and
 * in what listeners hear. Each test gets a fresh HollvaneAudioProcessor from the fixture and reads
 * parameters by ID through its value tree state. Expected values are typed out by hand, so any
 * change to the parameter definitions must be mirrored here.
 */
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace hollvane;

namespace
{
    class ParametersTest : public testing::Test
    {
    protected:
        // EXPECT_NE only records a failure and lets the function go on to dereference, so callers
        // must pass IDs that exist.
        juce::RangedAudioParameter& param (const char* id)
        {
            auto* p = processor.parameters.getParameter (id);
            EXPECT_NE (p, nullptr) << id;
            return *p;
        }

        // Declared before processor because members initialise in declaration order, and the
        // processor is built from this folder.
        TempFolder commonData;
        HollvaneAudioProcessor processor { commonData.get() };
    };
} // namespace

// Positions in getParameters() are the indices a host sees. Each position must carry the expected
// ID and version hint 1, and the state tree's type must be HollvaneState.
TEST_F (ParametersTest, TreeHoldsTheParametersInCreationOrder)
{
    const auto& hosted = processor.getParameters();
    ASSERT_EQ (hosted.size(), numParameters);

    const char* expectedOrder[] = {
        "refine", "body", "harsh", "unityGain", "postMode", "fxBypass", "blend", "levelA", "levelB",
        "tiltA", "tiltB", "levelLink", "tiltLink", "postTilt", "guitarEqOn", "guitarEqHp", "guitarEqLp",
        "guitarEq150", "guitarEq250", "guitarEqLowMid", "guitarEq800", "guitarEqMid", "guitarEqPresence",
        "guitarEq6k", "harshOn", "harshDelta", "harshFrequency", "harshReduction", "harshOctaves",
        "harshHfComp", "palmMuteOn", "palmMuteThreshold", "palmMuteRange", "stereoLr", "monoMaker", "width"
    };

    for (int i = 0; i < numParameters; ++i)
    {
        // The hosted list holds base parameter pointers; the cast is needed to reach paramID and
        // the version hint.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (hosted[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->paramID, juce::String (expectedOrder[i])) << "position " << i;
        EXPECT_EQ (withId->getVersionHint(), 1);
    }

    EXPECT_EQ (processor.parameters.state.getType().toString(), "HollvaneState");
}

TEST_F (ParametersTest, EveryParameterHasItsNameRangeStepSkewAndDefault)
{
    // Typed from the parameter list, not from the code's table. A skew of 0
    // marks the level ranges, whose skew puts 0 dB at mid travel (checked
    // on its own below). A default that falls between steps starts at the
    // nearest step.
    struct Row { const char* id; const char* name; bool isSwitch; float start, end, interval, skew, defaultValue; };
    const Row rows[] = {
        { "refine",            "Refine",                false,  0,     2,     0.0001f, 1,     0 },
        { "body",              "Body",                  false, -1,     1,     0.0001f, 1,     0 },
        { "harsh",             "Soul",                  false, -1,     1,     0.0001f, 1,     0 },
        { "unityGain",         "Unity Gain",            true,   0,     1,     1,       1,     0 },
        { "postMode",          "Post Mode",             true,   0,     1,     1,       1,     0 },
        { "fxBypass",          "FX Bypass",             true,   0,     1,     1,       1,     0 },
        { "blend",             "IR Blend",              false,  0,     1,     0.0001f, 1,     0.5f },
        { "levelA",            "IR A Level",            false, -24,    12,    0.0001f, 0,     0 },
        { "levelB",            "IR B Level",            false, -24,    12,    0.0001f, 0,     0 },
        { "tiltA",             "IR A Tilt",             false, -6,     6,     0.0001f, 1,     0 },
        { "tiltB",             "IR B Tilt",             false, -6,     6,     0.0001f, 1,     0 },
        { "levelLink",         "IR Volume Link",        true,   0,     1,     1,       1,     0 },
        { "tiltLink",          "IR Tilt Link",          true,   0,     1,     1,       1,     0 },
        { "postTilt",          "POST Tilt EQ",          false, -6,     6,     0.0001f, 1,     0 },
        { "guitarEqOn",        "Guitar EQ",             true,   0,     1,     1,       1,     0 },
        { "guitarEqHp",        "Guitar EQ HP",          false,  40,    180,   0.0001f, 0.45f, 89.87f },
        { "guitarEqLp",        "Guitar EQ LP",          false,  4000,  16000, 1,       0.45f, 7885.94f },
        { "guitarEq150",       "Guitar EQ 150 Hz",      false, -12,    6,     0.0001f, 1,     0 },
        { "guitarEq250",       "Guitar EQ 250 Hz",      false, -12,    6,     0.0001f, 1,     0 },
        { "guitarEqLowMid",    "Guitar EQ 400 Hz",      false, -12,    6,     0.0001f, 1,    -1.9826f },
        { "guitarEq800",       "Guitar EQ 800 Hz",      false, -12,    6,     0.0001f, 1,     0 },
        { "guitarEqMid",       "Guitar EQ 2.2 kHz",     false, -12,    6,     0.0001f, 1,    -2.8136f },
        { "guitarEqPresence",  "Guitar EQ 4 kHz",       false, -12,    6,     0.0001f, 1,    -2.972f },
        { "guitarEq6k",        "Guitar EQ 6 kHz",       false, -12,    6,     0.0001f, 1,     0 },
        { "harshOn",           "Harsh Control",         true,   0,     1,     1,       1,     0 },
        { "harshDelta",        "Harsh Delta",           true,   0,     1,     1,       1,     0 },
        { "harshFrequency",    "Harsh Frequency",       false,  2000,  8000,  1,       0.45f, 2400 },
        { "harshReduction",    "Harsh Reduction",       false,  0,     24,    0.0001f, 1,     12 },
        { "harshOctaves",      "Harsh Bands",           false,  0,     2,     1,       1,     1 },
        { "harshHfComp",       "Harsh HF Compensation", false,  0,     6,     0.0001f, 1,     1.5f },
        { "palmMuteOn",        "Palm Mute Control",     true,   0,     1,     1,       1,     0 },
        { "palmMuteThreshold", "Palm Mute Threshold",   false, -60,    0,     0.0001f, 1,     0 },
        { "palmMuteRange",     "Palm Mute Range",       false,  0,     12,    0.0001f, 1,     3 },
        { "stereoLr",          "Stereo L/R IR Mode",    true,   0,     1,     1,       1,     0 },
        { "monoMaker",         "Mono Maker",            false,  0,     400,   1,       1,     0 },
        { "width",             "Width",                 false,  0,     100,   0.0001f, 1,     100 },
    };

    // Guards that the table covers every parameter, not just a subset.
    ASSERT_EQ ((int) std::size (rows), numParameters);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        auto& p = param (row.id);
        const auto& range = p.getNormalisableRange();

        EXPECT_EQ (p.getName (100), juce::String (row.name));
        // Comparing two bools checks both directions: every switch is an AudioParameterBool, and
        // no other parameter is.
        EXPECT_EQ (dynamic_cast<juce::AudioParameterBool*> (&p) != nullptr, row.isSwitch);
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);

        if (row.skew != 0.0f)
        {
            EXPECT_EQ (range.skew, row.skew);
        }

        // Snaps the typed default to the grid. For guitarEqLp, 4000 + round(3885.94) * 1 gives
        // 7886; with a 0.0001 interval, -1.9826 stays as it is.
        const float snapped = row.start + std::round ((row.defaultValue - row.start) / row.interval) * row.interval;
        // The tolerance scales with magnitude: 1e-5 for values up to 1, and about 0.079 for 7886.
        EXPECT_NEAR (processor.parameters.getRawParameterValue (row.id)->load(), snapped, 1.0e-5f * std::max (1.0f, std::abs (snapped)));
    }
}

// Worked: 0 dB for the levels, 50 for width and 1 for refine over 0 to 2. With skew 0.45 the
// frequency ranges land well below their arithmetic middle, e.g. 4000 + 12000 * 0.5^(1/0.45) is
// about 6572. A tolerance of 0 works there because the 1 Hz step snaps the result to a whole
// number.
TEST_F (ParametersTest, HalfwayHostValuesMapToThePlainValuesOfTheSkewedRanges)
{
    struct Case { const char* id; float expected; float tolerance; };
    const Case cases[] = {
        { ParamIds::levelA,         0.0f,    1.0e-4f },
        { ParamIds::levelB,         0.0f,    1.0e-4f },
        { ParamIds::guitarEqHp,     70.0f,   0.05f },
        { ParamIds::guitarEqLp,     6572.0f, 0.0f },
        { ParamIds::harshFrequency, 3286.0f, 0.0f },
        { ParamIds::refine,         1.0f,    1.0e-6f },
        { ParamIds::width,          50.0f,   1.0e-4f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (param (c.id).convertFrom0to1 (0.5f), c.expected, c.tolerance) << c.id;
}

TEST_F (ParametersTest, DefaultsSitAtTheirNormalisedPositions)
{
    // A default that falls between steps (7885.94 Hz with a 1 Hz interval)
    // starts at the nearest step, as JUCE snaps every value it holds.
    struct Case { const char* id; float plain; float normalised; };
    // guitarEqMid is linear, so -2.8136 sits at (12 - 2.8136) / 18, about 0.5104.
    const Case cases[] = {
        { ParamIds::guitarEqHp,     89.87f,   0.6284f },
        { ParamIds::guitarEqLp,     7886.0f,  0.6021f },
        { ParamIds::harshFrequency, 2400.0f,  0.2956f },
        { ParamIds::levelA,         0.0f,     0.5f },
        { ParamIds::guitarEqMid,   -2.8136f,  (12.0f - 2.8136f) / 18.0f },
        { ParamIds::blend,          0.5f,     0.5f },
        { ParamIds::width,          100.0f,   1.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = param (c.id);
        // getDefaultValue is normalised while the raw value is plain, so each row checks both
        // sides of the mapping.
        EXPECT_NEAR (p.getDefaultValue(), c.normalised, 1.0e-4f) << c.id;
        EXPECT_NEAR (processor.parameters.getRawParameterValue (c.id)->load(), c.plain, 1.0e-4f) << c.id;
    }
}

// The positions fall on no round fraction, so a range without an interval would give fractional
// values. Whole-number IDs must equal their own rounding. The others must be a whole number of
// 0.0001 steps from their start, within 0.05 of a step to allow for float error.
TEST_F (ParametersTest, WholeNumberParametersSnapToIntegersAndTheRestToTenThousandths)
{
    const char* wholeNumbers[] = { ParamIds::harshOctaves, ParamIds::guitarEqLp, ParamIds::harshFrequency, ParamIds::monoMaker };
    const float positions[] = { 0.0137f, 0.3333f, 0.61803f, 0.9071f };

    for (auto* id : wholeNumbers)
        for (auto pos : positions)
        {
            const auto v = param (id).convertFrom0to1 (pos);
            EXPECT_EQ (v, std::round (v)) << id << " at " << pos;
        }

    for (auto* id : { ParamIds::refine, ParamIds::tiltA, ParamIds::guitarEqHp, ParamIds::palmMuteThreshold })
        for (auto pos : positions)
        {
            const auto v = (double) param (id).convertFrom0to1 (pos);
            const auto start = (double) param (id).getNormalisableRange().start;
            // Steps are counted from the range start, not from zero: for guitarEqHp starting at
            // 40, a value of 40.1234 is 1234 steps.
            const auto steps = (v - start) / 0.0001;
            EXPECT_NEAR (steps, std::round (steps), 0.05) << id << " at " << pos;
        }
}

// Switches are found through the code's own table. Each must read 0 before any write, and a write
// of exactly 0.5 must turn it on.
TEST_F (ParametersTest, SwitchesAreOffByDefaultAndOnFromHalfway)
{
    for (const auto& spec : parameterTable)
    {
        if (! spec.isSwitch)
            continue;

        EXPECT_EQ (processor.parameters.getRawParameterValue (spec.id)->load(), 0.0f) << spec.id;

        param (spec.id).setValueNotifyingHost (0.5f);
        EXPECT_GE (processor.parameters.getRawParameterValue (spec.id)->load(), 0.5f) << spec.id;
    }
}

// Every switch must snap at 0.5, with 0.54 and 0.5 taken as 1 and 0.46 as 0, in both the parameter
// and its raw value. The listener must be told the snapped value, not the one written.
TEST_F (ParametersTest, SwitchesHoldZeroOrOneAndTellTheHostWhichAnInBetweenValueTook)
{
    // What the host hears: the wrapper turns these into its edits.
    struct Heard : juce::AudioProcessorListener
    {
        // Keyed by parameter index, keeping only the latest value reported for each index.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { last[index] = value; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::map<int, float> last;
    } heard;

    processor.addListener (&heard);

    for (const auto& spec : parameterTable)
    {
        if (! spec.isSwitch)
            continue;

        auto& p = param (spec.id);
        EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (&p), nullptr) << spec.id;

        for (const auto& [written, taken] : { std::pair { 0.54f, 1.0f }, std::pair { 0.46f, 0.0f }, std::pair { 0.5f, 1.0f },
                                               std::pair { 0.0001f, 0.0f }, std::pair { 0.9999f, 1.0f } })
        {
            p.setValueNotifyingHost (written);
            EXPECT_EQ (p.getValue(), taken) << spec.id << " " << written;
            EXPECT_EQ (processor.parameters.getRawParameterValue (spec.id)->load(), taken) << spec.id << " " << written;

            // Runs the message loop for 10 ms, so any change delivered through the message thread
            // arrives before the check.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            EXPECT_EQ (heard.last[p.getParameterIndex()], taken) << spec.id << " " << written;
        }
    }

    // Removed before heard goes out of scope at the end of the test.
    processor.removeListener (&heard);

    // The state holds what the switch took, as it always has.
    juce::MemoryBlock inBetween, whole;
    // Two writes the switch takes as on, 0.54 and 1, must save byte-identical state, so the
    // in-between value is never stored.
    param (ParamIds::harshOn).setValueNotifyingHost (0.54f);
    processor.getStateInformation (inBetween);
    param (ParamIds::harshOn).setValueNotifyingHost (1.0f);
    processor.getStateInformation (whole);
    EXPECT_EQ (inBetween, whole);
}

// Worked: 0 dB lies 24/36 = 2/3 of the way along -24 to 12, and JUCE maps position p to
// p^(1/skew). Solving 0.5^(1/skew) = 2/3 gives 1/skew = 0.585, so skew is about 1.7095.
TEST_F (ParametersTest, LevelSkewPutsZeroDecibelsAtMidTravel)
{
    const auto skew = param (ParamIds::levelA).getNormalisableRange().skew;
    EXPECT_NEAR (skew, 1.7095115f, 1.0e-6f);
    EXPECT_EQ (param (ParamIds::levelB).getNormalisableRange().skew, skew);
}
