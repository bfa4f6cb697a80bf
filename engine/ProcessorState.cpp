// The host state blob: the parameter tree with the IR paths, their level
// flags, the last IR folders and the POST profile as attributes of its root.

#include "engine/Processor.h"
#include "engine/RefineLimitCurves.h"
#include "engine/StateXml.h"

using namespace hollvane;

namespace
{
    juce::String profileText (const std::vector<float>& profile)
    {
        juce::StringArray values;

        for (const auto v : profile)
            values.add (juce::String (v, 5));

        return values.joinIntoString (",");
    }

    /** Every piece between commas, empty ones included. */
    juce::StringArray splitAtCommas (const juce::String& text)
    {
        juce::StringArray pieces;
        int start = 0;

        for (int comma = text.indexOfChar (','); comma >= 0; comma = text.indexOfChar (start, ','))
        {
            pieces.add (text.substring (start, comma));
            start = comma + 1;
        }

        pieces.add (text.substring (start));
        return pieces;
    }

    /** The tree with every parameter value that reads as no finite number
        ("nan", "inf") replaced by the parameter's default. Such a value would
        play as non-finite audio, and every state saved afterwards would
        carry it on; out-of-range finite values are the parameters' to clamp. */
    juce::ValueTree withFiniteParameterValues (juce::ValueTree tree, juce::AudioProcessorValueTreeState& parameters)
    {
        static const juce::Identifier idKey ("id"), valueKey ("value");

        for (auto child : tree)
        {
            auto* parameter = parameters.getParameter (child.getProperty (idKey).toString());

            if (parameter == nullptr || ! child.hasProperty (valueKey))
                continue;

            // Read as the parameter tree reads it.
            if (const auto value = static_cast<float> (child.getProperty (valueKey)); ! std::isfinite (value))
                child.setProperty (valueKey, parameter->convertFrom0to1 (parameter->getDefaultValue()), nullptr);
        }

        return tree;
    }
} // namespace

void HollvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    const auto stored = slots.getStoredSlots();

    for (size_t i = 0; i < 2; ++i)
        state.setProperty (StateAttributes::irPath[i], stored[i].filePath, nullptr);

    for (size_t i = 0; i < 2; ++i)
        state.setProperty (StateAttributes::lastIrDir[i], stored[i].lastIrFolder, nullptr);

    for (size_t i = 0; i < 2; ++i)
        state.setProperty (StateAttributes::irAbsolute[i], stored[i].absoluteLevel, nullptr);

    {
        const juce::ScopedLock sl (profileLock);

        if (postProfile.empty())
            state.removeProperty (StateAttributes::postProfile, nullptr);
        else
            state.setProperty (StateAttributes::postProfile, profileText (postProfile), nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void HollvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto tree = withFiniteParameterValues (valueTreeFromElement (*xml), parameters);

    if (! tree.isValid())
        return;

    const auto profile = tree.getProperty (StateAttributes::postProfile).toString();

    // The whole restore is one change of the slots: no re-alignment squeezes in.
    slots.applyAsOneChange ([&]
    {
        const ApplyingState applying (applyingState);

        parameters.replaceState (tree);

        for (const auto slot : { Slot::A, Slot::B })
            if (const auto folder = tree.getProperty (StateAttributes::lastIrDir[(size_t) slot]).toString(); folder.isNotEmpty())
                slots.setLastIrFolder (slot, fileFromStoredPath (folder));

        if (profile.isEmpty())
        {
            resetPost();
        }
        else if (const auto pieces = splitAtCommas (profile); pieces.size() == (int) numProfileBands)
        {
            std::vector<float> values;
            values.reserve (numProfileBands);

            for (const auto& piece : pieces)
                values.push_back ((float) piece.getDoubleValue());

            const juce::ScopedLock sl (profileLock);
            postProfile = std::move (values);
        }

        // A before B, so that B is lined up with the restored A.
        std::array<SlotToRestore, 2> restored;

        for (const auto slot : { Slot::A, Slot::B })
        {
            const auto path = tree.getProperty (StateAttributes::irPath[(size_t) slot]).toString();

            if (path.isNotEmpty())
                restored[(size_t) slot] = { fileFromStoredPath (path),
                                            tree.getProperty (StateAttributes::irAbsolute[(size_t) slot], false) };
        }

        slots.restore (restored);
    });
}

void HollvaneAudioProcessor::resetPost()
{
    const juce::ScopedLock sl (profileLock);
    postProfile.clear();
}
