// The host state blob: the parameter tree with the IR paths, their level
// flags, the last IR folders and the POST profile as attributes of its root.

#include "engine/Processor.h"
#include "engine/RefineLimitCurves.h"
#include "engine/StateXml.h"

using namespace hollvane;

namespace
{
    const juce::Identifier irAId ("irA"), irBId ("irB"), lastIrDirAId ("lastIrDirA"), lastIrDirBId ("lastIrDirB"),
                           irAAbsoluteId ("irAAbsolute"), irBAbsoluteId ("irBAbsolute"), postProfileId ("postProfile");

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
} // namespace

void HollvaneAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();

    {
        const juce::ScopedLock sl (slotLock);
        state.setProperty (irAId, slotA.filePath, nullptr);
        state.setProperty (irBId, slotB.filePath, nullptr);
        state.setProperty (lastIrDirAId, lastIrFolders[0], nullptr);
        state.setProperty (lastIrDirBId, lastIrFolders[1], nullptr);
        state.setProperty (irAAbsoluteId, slotA.absoluteLevel, nullptr);
        state.setProperty (irBAbsoluteId, slotB.absoluteLevel, nullptr);
    }

    {
        const juce::ScopedLock sl (profileLock);

        if (postProfile.empty())
            state.removeProperty (postProfileId, nullptr);
        else
            state.setProperty (postProfileId, profileText (postProfile), nullptr);
    }

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void HollvaneAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = xmlFromStateBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto tree = valueTreeFromElement (*xml);

    if (! tree.isValid())
        return;

    const auto irA = tree.getProperty (irAId).toString();
    const auto irB = tree.getProperty (irBId).toString();
    const auto lastIrDirA = tree.getProperty (lastIrDirAId).toString();
    const auto lastIrDirB = tree.getProperty (lastIrDirBId).toString();
    const auto profile = tree.getProperty (postProfileId).toString();
    const bool irAAbsolute = tree.getProperty (irAAbsoluteId, false);
    const bool irBAbsolute = tree.getProperty (irBAbsoluteId, false);

    // The whole restore is one change of the slots: no realignment squeezes in.
    const juce::ScopedLock rebuilding (rebuildLock);
    const ApplyingState applying (applyingState);

    parameters.replaceState (tree);

    if (lastIrDirA.isNotEmpty())
        setLastIrFolder (0, fileFromStoredPath (lastIrDirA));

    if (lastIrDirB.isNotEmpty())
        setLastIrFolder (1, fileFromStoredPath (lastIrDirB));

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
    const std::pair<const juce::String&, bool> slots[] = { { irA, irAAbsolute }, { irB, irBAbsolute } };

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto& [path, absolute] = slots[slot];

        if (path.isEmpty())
            clearSlot (slot);
        else
            loadIrFile (slot, fileFromStoredPath (path), nullptr, absolute);
    }
}

void HollvaneAudioProcessor::resetPost()
{
    const juce::ScopedLock sl (profileLock);
    postProfile.clear();
}
