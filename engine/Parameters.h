#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace hollvane
{

/** IDs of the host parameters. They are shared by the audio path, the state
    blob, presets and the editor, so they never change once released. */
namespace ParamIds
{
    inline constexpr const char* refine            = "refine";
    inline constexpr const char* body              = "body";
    inline constexpr const char* harsh             = "harsh";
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

/** The parameters in creation order, which is also the order the host lists. */
const std::array<ParameterSpec, numParameters>& parameterSpecs();

/** The value-to-normalised mapping of one float parameter, as the host sees it. */
juce::NormalisableRange<float> parameterRange (const ParameterSpec& spec);

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

/** The tree's lock-free raw values, looked up by ID once so that the audio
    thread reads each with a single atomic load. */
struct RawParameters
{
    explicit RawParameters (const juce::AudioProcessorValueTreeState& tree);

    const std::atomic<float>& refine;
    const std::atomic<float>& body;
    const std::atomic<float>& harsh;
    const std::atomic<float>& postMode;
    const std::atomic<float>& fxBypass;
    const std::atomic<float>& blend;
    const std::atomic<float>& levelA;
    const std::atomic<float>& levelB;
    const std::atomic<float>& tiltA;
    const std::atomic<float>& tiltB;
    const std::atomic<float>& postTilt;
    const std::atomic<float>& guitarEqOn;
    const std::atomic<float>& guitarEqHp;
    const std::atomic<float>& guitarEqLp;
    const std::atomic<float>& guitarEq150;
    const std::atomic<float>& guitarEq250;
    const std::atomic<float>& guitarEqLowMid;
    const std::atomic<float>& guitarEq800;
    const std::atomic<float>& guitarEqMid;
    const std::atomic<float>& guitarEqPresence;
    const std::atomic<float>& guitarEq6k;
    const std::atomic<float>& harshOn;
    const std::atomic<float>& harshDelta;
    const std::atomic<float>& harshFrequency;
    const std::atomic<float>& harshReduction;
    const std::atomic<float>& harshOctaves;
    const std::atomic<float>& harshHfComp;
    const std::atomic<float>& palmMuteOn;
    const std::atomic<float>& palmMuteThreshold;
    const std::atomic<float>& palmMuteRange;
    const std::atomic<float>& stereoLr;
    const std::atomic<float>& monoMaker;
    const std::atomic<float>& width;
};

} // namespace hollvane
