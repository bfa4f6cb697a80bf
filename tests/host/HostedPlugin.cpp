/*
 * Loads the built VST3 bundle through JUCE's hosting classes and drives it as a DAW would. load
 * describes the bundle, expecting exactly one plug-in in it, and creates an instance;
 * findParameter looks parameters up by their host-visible names; render feeds a buffer through
 * processBlock in blocks. withPluginXml and withPluginBlob unpack the host's state, swap the
 * base64 plug-in blob inside its IComponent element, and pack it again. Failures are reported as
 * non-fatal gtest failures, with a null or empty result returned.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace hosted
{

juce::File bundle()
{
    return juce::File (HOLLVANE_VST3_BUNDLE);
}

juce::PluginDescription describe()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle().getFullPathName());

    // With no plug-in found, an empty description is returned and load then fails. With several,
    // the first is used.
    EXPECT_EQ (types.size(), 1) << "no single plug-in in " << bundle().getFullPathName();
    return types.isEmpty() ? juce::PluginDescription() : *types.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::String error;
    // On failure, error holds the format's reason, printed with the test failure.
    auto instance = format.createInstanceFromDescription (describe(), sampleRate, blockSize, error);
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

void fillWithNoise (juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* p : plugin.getParameters())
        if (p->getName (100) == name)
            return p;

    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

} // namespace hosted

namespace hosted
{

namespace
{
    /** The host blob's XML and its element that holds the plug-in's blob. */
    std::pair<std::unique_ptr<juce::XmlElement>, juce::XmlElement*> componentOf (const juce::MemoryBlock& hostBlob)
    {
        auto head = juce::AudioProcessor::getXmlFromBinary (hostBlob.getData(), (int) hostBlob.getSize());

        if (head == nullptr)
        {
            ADD_FAILURE() << "not a host state";
            return {};
        }

        // The IComponent element's text is the plug-in's own state, base64 encoded.
        auto* component = head->getChildByName ("IComponent");

        if (component == nullptr)
            ADD_FAILURE() << "no component state";

        // component points into head, so head is returned with it to keep that pointer valid.
        return { std::move (head), component };
    }
} // namespace

juce::MemoryBlock withPluginBlob (const juce::MemoryBlock& hostBlob, const juce::MemoryBlock& pluginBlob)
{
    auto [head, component] = componentOf (hostBlob);

    if (component == nullptr)
        return {};

    // Only the text is replaced, so the host state's other children and attributes stay as they
    // were.
    component->deleteAllTextElements();
    component->addTextElement (pluginBlob.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*head, result);
    return result;
}

juce::MemoryBlock withPluginXml (const juce::MemoryBlock& hostBlob, const std::function<void (juce::XmlElement&)>& edit)
{
    auto [head, component] = componentOf (hostBlob);

    if (component == nullptr)
        return {};

    juce::MemoryBlock pluginBlob;
    pluginBlob.fromBase64Encoding (component->getAllSubText());
    auto xml = juce::AudioProcessor::getXmlFromBinary (pluginBlob.getData(), (int) pluginBlob.getSize());

    if (xml == nullptr)
    {
        ADD_FAILURE() << "the plug-in's state is no XML blob";
        return {};
    }

    // The edit works on a parsed copy, which is re-encoded and spliced back through
    // withPluginBlob, which parses the host blob afresh.
    edit (*xml);

    juce::MemoryBlock edited;
    juce::AudioProcessor::copyXmlToBinary (*xml, edited);
    return withPluginBlob (hostBlob, edited);
}

juce::AudioBuffer<float> render (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input, int blockSize)
{
    // output starts as a copy of input and is processed in place.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // A view onto output's channels from start, with no copy, so processBlock writes straight
        // into output. The last block is shorter, for example 384 samples for 48000 in blocks of
        // 512.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start,
                                        std::min (blockSize, output.getNumSamples() - start));
        plugin.processBlock (block, midi);
    }

    return output;
}

} // namespace hosted
