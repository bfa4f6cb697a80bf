#include "engine/Parameters.h"

namespace hollvane
{

namespace
{
    constexpr float zeroAtCentre = 0.0f;

    constexpr ParameterSpec floatParam (const char* id, const char* name, float start, float end,
                                        float interval, float skew, float def)
    {
        return { id, name, false, start, end, interval, skew, def };
    }

    constexpr ParameterSpec switchParam (const char* id, const char* name)
    {
        return { id, name, true, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
    }

    constexpr std::array<ParameterSpec, numParameters> specs {{
        floatParam  (ParamIds::refine,            "Refine",                0.0f,     2.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::body,              "Body",                 -1.0f,     1.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::harsh,             "Soul",                 -1.0f,     1.0f,     0.0001f, 1.0f,  0.0f),
        switchParam (ParamIds::unityGain,         "Unity Gain"),
        switchParam (ParamIds::postMode,          "Post Mode"),
        switchParam (ParamIds::fxBypass,          "FX Bypass"),
        floatParam  (ParamIds::blend,             "IR Blend",              0.0f,     1.0f,     0.0001f, 1.0f,  0.5f),
        floatParam  (ParamIds::levelA,            "IR A Level",          -24.0f,    12.0f,     0.0001f, zeroAtCentre, 0.0f),
        floatParam  (ParamIds::levelB,            "IR B Level",          -24.0f,    12.0f,     0.0001f, zeroAtCentre, 0.0f),
        floatParam  (ParamIds::tiltA,             "IR A Tilt",            -6.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::tiltB,             "IR B Tilt",            -6.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        switchParam (ParamIds::levelLink,         "IR Volume Link"),
        switchParam (ParamIds::tiltLink,          "IR Tilt Link"),
        floatParam  (ParamIds::postTilt,          "POST Tilt EQ",         -6.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        switchParam (ParamIds::guitarEqOn,        "Guitar EQ"),
        floatParam  (ParamIds::guitarEqHp,        "Guitar EQ HP",         40.0f,   180.0f,     0.0001f, 0.45f, 89.87f),
        floatParam  (ParamIds::guitarEqLp,        "Guitar EQ LP",       4000.0f, 16000.0f,     1.0f,    0.45f, 7885.94f),
        floatParam  (ParamIds::guitarEq150,       "Guitar EQ 150 Hz",    -12.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::guitarEq250,       "Guitar EQ 250 Hz",    -12.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::guitarEqLowMid,    "Guitar EQ 400 Hz",    -12.0f,     6.0f,     0.0001f, 1.0f, -1.9826f),
        floatParam  (ParamIds::guitarEq800,       "Guitar EQ 800 Hz",    -12.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::guitarEqMid,       "Guitar EQ 2.2 kHz",   -12.0f,     6.0f,     0.0001f, 1.0f, -2.8136f),
        floatParam  (ParamIds::guitarEqPresence,  "Guitar EQ 4 kHz",     -12.0f,     6.0f,     0.0001f, 1.0f, -2.972f),
        floatParam  (ParamIds::guitarEq6k,        "Guitar EQ 6 kHz",     -12.0f,     6.0f,     0.0001f, 1.0f,  0.0f),
        switchParam (ParamIds::harshOn,           "Harsh Control"),
        switchParam (ParamIds::harshDelta,        "Harsh Delta"),
        floatParam  (ParamIds::harshFrequency,    "Harsh Frequency",    2000.0f,  8000.0f,     1.0f,    0.45f, 2400.0f),
        floatParam  (ParamIds::harshReduction,    "Harsh Reduction",       0.0f,    24.0f,     0.0001f, 1.0f, 12.0f),
        floatParam  (ParamIds::harshOctaves,      "Harsh Bands",           0.0f,     2.0f,     1.0f,    1.0f,  1.0f),
        floatParam  (ParamIds::harshHfComp,       "Harsh HF Compensation", 0.0f,     6.0f,     0.0001f, 1.0f,  1.5f),
        switchParam (ParamIds::palmMuteOn,        "Palm Mute Control"),
        floatParam  (ParamIds::palmMuteThreshold, "Palm Mute Threshold", -60.0f,     0.0f,     0.0001f, 1.0f,  0.0f),
        floatParam  (ParamIds::palmMuteRange,     "Palm Mute Range",       0.0f,    12.0f,     0.0001f, 1.0f,  3.0f),
        switchParam (ParamIds::stereoLr,          "Stereo L/R IR Mode"),
        floatParam  (ParamIds::monoMaker,         "Mono Maker",            0.0f,   400.0f,     1.0f,    1.0f,  0.0f),
        floatParam  (ParamIds::width,             "Width",                 0.0f,   100.0f,     0.0001f, 1.0f, 100.0f),
    }};
} // namespace

const std::array<ParameterSpec, numParameters>& parameterSpecs()
{
    return specs;
}

juce::NormalisableRange<float> parameterRange (const ParameterSpec& spec)
{
    if (spec.skew == zeroAtCentre)
    {
        juce::NormalisableRange<float> range (spec.start, spec.end, spec.interval);
        range.setSkewForCentre (0.0f);
        return range;
    }

    return { spec.start, spec.end, spec.interval, spec.skew };
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : specs)
    {
        const juce::ParameterID id { spec.id, 1 };

        if (spec.isSwitch)
            layout.add (std::make_unique<juce::AudioParameterBool> (id, spec.name, spec.defaultValue >= 0.5f));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (id, spec.name, parameterRange (spec), spec.defaultValue));
    }

    return layout;
}

namespace
{
    const std::atomic<float>& raw (const juce::AudioProcessorValueTreeState& tree, const char* id)
    {
        auto* value = tree.getRawParameterValue (id);
        jassert (value != nullptr);
        return *value;
    }
} // namespace

RawParameters::RawParameters (const juce::AudioProcessorValueTreeState& tree)
    : refine (raw (tree, ParamIds::refine)),
      body (raw (tree, ParamIds::body)),
      harsh (raw (tree, ParamIds::harsh)),
      postMode (raw (tree, ParamIds::postMode)),
      fxBypass (raw (tree, ParamIds::fxBypass)),
      blend (raw (tree, ParamIds::blend)),
      levelA (raw (tree, ParamIds::levelA)),
      levelB (raw (tree, ParamIds::levelB)),
      tiltA (raw (tree, ParamIds::tiltA)),
      tiltB (raw (tree, ParamIds::tiltB)),
      postTilt (raw (tree, ParamIds::postTilt)),
      guitarEqOn (raw (tree, ParamIds::guitarEqOn)),
      guitarEqHp (raw (tree, ParamIds::guitarEqHp)),
      guitarEqLp (raw (tree, ParamIds::guitarEqLp)),
      guitarEq150 (raw (tree, ParamIds::guitarEq150)),
      guitarEq250 (raw (tree, ParamIds::guitarEq250)),
      guitarEqLowMid (raw (tree, ParamIds::guitarEqLowMid)),
      guitarEq800 (raw (tree, ParamIds::guitarEq800)),
      guitarEqMid (raw (tree, ParamIds::guitarEqMid)),
      guitarEqPresence (raw (tree, ParamIds::guitarEqPresence)),
      guitarEq6k (raw (tree, ParamIds::guitarEq6k)),
      harshOn (raw (tree, ParamIds::harshOn)),
      harshDelta (raw (tree, ParamIds::harshDelta)),
      harshFrequency (raw (tree, ParamIds::harshFrequency)),
      harshReduction (raw (tree, ParamIds::harshReduction)),
      harshOctaves (raw (tree, ParamIds::harshOctaves)),
      harshHfComp (raw (tree, ParamIds::harshHfComp)),
      palmMuteOn (raw (tree, ParamIds::palmMuteOn)),
      palmMuteThreshold (raw (tree, ParamIds::palmMuteThreshold)),
      palmMuteRange (raw (tree, ParamIds::palmMuteRange)),
      stereoLr (raw (tree, ParamIds::stereoLr)),
      monoMaker (raw (tree, ParamIds::monoMaker)),
      width (raw (tree, ParamIds::width))
{
}

} // namespace hollvane
