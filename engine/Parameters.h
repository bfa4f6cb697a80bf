#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <string_view>

namespace hollvane
{

/** IDs of the host parameters. They are shared by the audio path, the state
    blob, presets and the editor, so they never change once released. */
namespace ParamIds
{
    inline constexpr const char* refine            = "refine";
    inline constexpr const char* body              = "body";
    inline constexpr const char* soul              = "harsh"; ///< the Soul knob; its ID predates the name
    inline constexpr const char* unityGain         = "unityGain";
    inline constexpr const char* postMode          = "postMode";
    inline constexpr const char* fxBypass          = "fxBypass";
    inline constexpr const char* blend             = "blend";
    inline constexpr const char* levelA            = "levelA";
    inline constexpr const char* levelB            = "levelB";
    inline constexpr const char* tiltA             = "tiltA";
    inline constexpr const char* tiltB             = "tiltB";
    inline constexpr const char* levelLink         = "levelLink";
    inline constexpr const char* tiltLink          = "tiltLink";
    inline constexpr const char* postTilt          = "postTilt";
    inline constexpr const char* guitarEqOn        = "guitarEqOn";
    inline constexpr const char* guitarEqHp        = "guitarEqHp";
    inline constexpr const char* guitarEqLp        = "guitarEqLp";
    inline constexpr const char* guitarEq150       = "guitarEq150";
    inline constexpr const char* guitarEq250       = "guitarEq250";
    inline constexpr const char* guitarEqLowMid    = "guitarEqLowMid";
    inline constexpr const char* guitarEq800       = "guitarEq800";
    inline constexpr const char* guitarEqMid       = "guitarEqMid";
    inline constexpr const char* guitarEqPresence  = "guitarEqPresence";
    inline constexpr const char* guitarEq6k        = "guitarEq6k";
    inline constexpr const char* harshOn           = "harshOn";
    inline constexpr const char* harshDelta        = "harshDelta";
    inline constexpr const char* harshFrequency    = "harshFrequency";
    inline constexpr const char* harshReduction    = "harshReduction";
    inline constexpr const char* harshOctaves      = "harshOctaves";
    inline constexpr const char* harshHfComp       = "harshHfComp";
    inline constexpr const char* palmMuteOn        = "palmMuteOn";
    inline constexpr const char* palmMuteThreshold = "palmMuteThreshold";
    inline constexpr const char* palmMuteRange     = "palmMuteRange";
    inline constexpr const char* stereoLr          = "stereoLr";
    inline constexpr const char* monoMaker         = "monoMaker";
    inline constexpr const char* width             = "width";
}

inline constexpr int numParameters = 36;

/** One row of the parameter table. A switch ignores the range fields; its
    default is 1 for on and 0 for off. A skew of 0 asks for the skew that puts
    the plain value 0 at the middle of the normalised travel. */
struct ParameterSpec
{
    const char* id;
    const char* name;
    bool isSwitch;
    float start, end, interval, skew;
    float defaultValue;
};

/** A skew of zeroAtCentre puts the plain value 0 at the middle of the travel. */
inline constexpr float zeroAtCentre = 0.0f;

constexpr ParameterSpec floatParam (const char* id, const char* name, float start, float end,
                                    float interval, float skew, float def)
{
    return { id, name, false, start, end, interval, skew, def };
}

constexpr ParameterSpec switchParam (const char* id, const char* name)
{
    return { id, name, true, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
}

/** The parameters in creation order, which is also the order the host lists:
    the one table a parameter is described in. */
inline constexpr std::array<ParameterSpec, numParameters> parameterTable {{
    floatParam  (ParamIds::refine,            "Refine",                0.0f,     2.0f,     0.0001f, 1.0f,  0.0f),
    floatParam  (ParamIds::body,              "Body",                 -1.0f,     1.0f,     0.0001f, 1.0f,  0.0f),
    floatParam  (ParamIds::soul,              "Soul",                 -1.0f,     1.0f,     0.0001f, 1.0f,  0.0f),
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

/** The value-to-normalised mapping of one float parameter, as the host sees it. */
juce::NormalisableRange<float> parameterRange (const ParameterSpec& spec);

/** An on/off switch: a JUCE AudioParameterBool whose normalised value is
    always 0 or 1. JUCE's own keeps whatever the host writes (0.54 stays 0.54)
    while acting on it as on, and the state then saves and restores 1, so a
    host reads back another value than it wrote and than it restores. Here a
    switch reads as what it acts on, and a host that wrote an in-between value
    is told the value the switch took, from the message thread: JUCE's VST3
    wrapper drops a change made while it passes the host's own one on. */
class SwitchParameter : public juce::AudioParameterBool,
                        private juce::AudioProcessorParameter::Listener,
                        private juce::AsyncUpdater
{
public:
    SwitchParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultValue);
    ~SwitchParameter() override;

private:
    float getValue() const override;
    void parameterValueChanged (int, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void handleAsyncUpdate() override;
};

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** A parameter's row in the table, found while compiling: an ID that is not
    in the table does not compile. */
struct ParameterIndex
{
    consteval ParameterIndex (const char* id) : index (find (id)) {}

    int index;

private:
    static consteval int find (std::string_view id)
    {
        for (int i = 0; i < numParameters; ++i)
            if (id == parameterTable[(size_t) i].id)
                return i;

        throw "no parameter has this ID";
    }
};

/** Every parameter's plain value at one moment, in table order. */
struct ParameterValues
{
    std::array<float, numParameters> plain {};

    float operator[] (ParameterIndex p) const noexcept { return plain[(size_t) p.index]; }
    float& operator[] (ParameterIndex p) noexcept { return plain[(size_t) p.index]; }

    /** A switch is on from halfway. */
    bool isOn (ParameterIndex p) const noexcept { return (*this)[p] >= 0.5f; }
};

/** Every parameter at its default. */
constexpr ParameterValues defaultParameterValues() noexcept
{
    ParameterValues values;

    for (size_t i = 0; i < (size_t) numParameters; ++i)
        values.plain[i] = parameterTable[i].defaultValue;

    return values;
}

/** The tree's lock-free raw values, looked up once, so that the audio thread
    reads the whole set with one atomic load per parameter. */
class ParameterReader
{
public:
    explicit ParameterReader (const juce::AudioProcessorValueTreeState& tree);

    ParameterValues read() const noexcept;

    const std::atomic<float>& raw (ParameterIndex p) const noexcept { return *sources[(size_t) p.index]; }

private:
    std::array<const std::atomic<float>*, numParameters> sources {};
};

} // namespace hollvane
