/*
 * Builds the host parameters from parameterTable. It defines a switch that snaps any in-between
 * host write to 0 or 1 and reports the snapped value later on the message thread. It also defines
 * a reader that looks up each parameter's atomic once, so the audio thread can load them all.
 */
#include "engine/Parameters.h"

namespace hollvane
{

juce::NormalisableRange<float> parameterRange (const ParameterSpec& spec)
{
    if (spec.skew == zeroAtCentre)
    {
        juce::NormalisableRange<float> range (spec.start, spec.end, spec.interval);
        // For levelA and levelB (-24..12) this puts 0 dB at mid-travel instead of 6 dB.
        range.setSkewForCentre (0.0f);
        return range;
    }

    return { spec.start, spec.end, spec.interval, spec.skew };
}

SwitchParameter::SwitchParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultValue)
    : juce::AudioParameterBool (parameterId, parameterName, defaultValue)
{
    // Listens to itself so that host writes arrive in parameterValueChanged.
    addListener (this);
}

SwitchParameter::~SwitchParameter()
{
    // Cancelled first so a queued update cannot call into a destroyed parameter.
    cancelPendingUpdate();
    removeListener (this);
}

float SwitchParameter::getValue() const
{
    return get() ? 1.0f : 0.0f;
}

void SwitchParameter::parameterValueChanged (int, float newValue)
{
    // From whichever thread wrote it, as JUCE's own parameter attachments post.
    if (newValue != 0.0f && newValue != 1.0f)
        triggerAsyncUpdate();
}

void SwitchParameter::handleAsyncUpdate()
{
    // Outside the host's own call, so that the wrapper passes the value on.
    setValueNotifyingHost (getValue());
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    for (const auto& spec : parameterTable)
    {
        const juce::ParameterID id { spec.id, 1 };

        if (spec.isSwitch)
            layout.add (std::make_unique<SwitchParameter> (id, spec.name, spec.defaultValue >= 0.5f));
        else
            layout.add (std::make_unique<juce::AudioParameterFloat> (id, spec.name, parameterRange (spec), spec.defaultValue));
    }

    return layout;
}

ParameterReader::ParameterReader (const juce::AudioProcessorValueTreeState& tree)
{
    for (size_t i = 0; i < (size_t) numParameters; ++i)
    {
        sources[i] = tree.getRawParameterValue (parameterTable[i].id);
        // Every table ID must exist in the tree, which holds when the tree was built from
        // createParameterLayout.
        jassert (sources[i] != nullptr);
    }
}

ParameterValues ParameterReader::read() const noexcept
{
    ParameterValues values;

    for (size_t i = 0; i < (size_t) numParameters; ++i)
        values.plain[i] = sources[i]->load (std::memory_order_relaxed);

    return values;
}

} // namespace hollvane
