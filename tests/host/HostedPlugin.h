#pragma once

#include "support/AudioChecks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** Loading and driving the built Hollvane.vst3 through JUCE's VST3 hosting,
    as a DAW does. Everything here runs on the test's message thread. */
namespace hosted
{
    juce::File bundle();

    /** The bundle's description, or a failed test assertion. */
    juce::PluginDescription describe();

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate = 44100.0, int blockSize = 512);

    /** Deterministic noise at about -6 dBFS in every channel. */
    void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random);

    /** The plain parameter named so, as the plug-in lists it. */
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name);
}

namespace hosted
{
    /** A host's state blob with the plug-in's own XML inside it edited: a
        JUCE host wraps the plug-in's blob, base-64, in its own XML. */
    juce::MemoryBlock withPluginXml (const juce::MemoryBlock& hostBlob, const std::function<void (juce::XmlElement&)>& edit);

    /** A host's state blob with the plug-in's own blob inside it replaced
        by these bytes, whatever they are. */
    juce::MemoryBlock withPluginBlob (const juce::MemoryBlock& hostBlob, const juce::MemoryBlock& pluginBlob);

    /** Runs the input through the plug-in in blocks of blockSize. */
    juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize);
}
