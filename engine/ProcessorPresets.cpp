// User presets and the factory presets: saving the whole state with the IR
// files themselves, restoring it through the cache, and the factory choice.

#include "engine/FactoryBank.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "engine/SafeFileWrite.h"
#include "engine/StateXml.h"

using namespace hollvane;

namespace
{
    constexpr const char* presetTag = "HOLLVANE_PRESET";
    constexpr const char* statePaths[] = { "irA", "irB" };
    constexpr const char* embeddedData[] = { "irAData", "irBData" };
    constexpr const char* embeddedNames[] = { "irAName", "irBName" };
} // namespace

bool HollvaneAudioProcessor::savePreset (const juce::String& name, juce::String* error)
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return reportFailure (error, "Preset name is empty");

    juce::MemoryBlock state;
    getStateInformation (state);

    // The paths are copied under the lock and the files read outside it, so
    // that a slow disk never holds up the editor's slot display.
    std::array<juce::String, 2> paths;
    {
        const juce::ScopedLock sl (slotLock);
        paths = { slotA.filePath, slotB.filePath };
    }

    const auto xml = makePresetXml (trimmed, state, { readEmbeddableIr (paths[0]), readEmbeddableIr (paths[1]) });

    // Decided before anything is written: a name that leaves no file name
    // writes nothing, not even the folder.
    const auto fileName = presetFileName (trimmed);

    if (fileName.isEmpty())
        return reportFailure (error, "Could not save preset");

    const auto folder = presetsFolder();

    if (! folder.createDirectory())
        return reportFailure (error, "Could not create preset folder");

    const auto file = fileDirectlyIn (folder, fileName);

    if (file == juce::File() || ! replaceFileWithTextSafely (file, xml->toString(), "\r\n"))
        return reportFailure (error, "Could not save preset");

    return true;
}

bool HollvaneAudioProcessor::loadPreset (const juce::File& presetFile, juce::String* error)
{
    if (! presetFile.existsAsFile())
        return reportFailure (error, "Preset file not found");

    const auto xml = parsePresetFile (presetFile);

    if (xml == nullptr)
        return reportFailure (error, "Invalid preset");

    const auto preset = valueTreeFromElement (*xml);

    if (! preset.isValid() || preset.getType().toString() != presetTag)
        return reportFailure (error, "Not a Hollvane preset");

    juce::MemoryBlock blob;

    if (! preset.hasProperty ("state") || ! decodeBase64 (preset.getProperty ("state").toString(), blob))
        return reportFailure (error, "Preset state is damaged");

    const auto stateXml = xmlFromStateBlob (blob.getData(), (int) blob.getSize());
    auto state = stateXml != nullptr ? valueTreeFromElement (*stateXml) : juce::ValueTree();

    if (! state.isValid())
        return reportFailure (error, "Preset state is invalid");

    const auto cacheFolder = presetIrCacheFolder();

    if (! cacheFolder.createDirectory())
        return reportFailure (error, "Could not create preset IR cache");

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto data = preset.getProperty (embeddedData[slot]).toString();

        if (data.isEmpty())
        {
            // A preset without this slot's IR empties it, whatever it held.
            state.setProperty (statePaths[slot], juce::String(), nullptr);
            continue;
        }

        juce::MemoryBlock ir;

        // No IR file has no bytes, and writing none would delete the file.
        if (! decodeBase64 (data, ir) || ir.isEmpty())
            return reportFailure (error, "Embedded IR is damaged");

        // Whatever the name says, the file lands in the cache folder, and it
        // is read back through the same bounded reader as any IR file.
        const auto cached = fileDirectlyIn (cacheFolder, presetIrCacheName (presetFile, slot,
                                                                          preset.getProperty (embeddedNames[slot]).toString()));

        if (cached == juce::File() || ! replaceFileSafely (cached, ir))
            return reportFailure (error, "Could not restore embedded IR");

        state.setProperty (statePaths[slot], cached.getFullPathName(), nullptr);
    }

    juce::MemoryBlock restored;

    if (const auto restoredXml = state.createXml())
        copyXmlToBinary (*restoredXml, restored);

    setStateInformation (restored.getData(), (int) restored.getSize());
    return true;
}

juce::Array<juce::File> HollvaneAudioProcessor::listUserPresets() const
{
    const auto folder = presetsFolder();

    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension);
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return naturallyBefore (a.getFileNameWithoutExtension(), b.getFileNameWithoutExtension()); });
    return files;
}

juce::StringArray HollvaneAudioProcessor::factoryPresetNames() const
{
    juce::StringArray names;

    for (const auto& entry : factoryPresetList())
        names.add (entry.displayName);

    return names;
}

bool HollvaneAudioProcessor::loadFactoryPreset (int index, int slot, juce::String* error)
{
    const auto list = factoryPresetList();

    if (index < 0 || index >= (int) list.size())
        return reportFailure (error, "Factory preset not found");

    const auto cacheFolder = factoryIrCacheFolder();

    if (! cacheFolder.createDirectory())
        return reportFailure (error, "Could not create factory IR cache");

    // The whole bank goes out on the first choice, so that the cache folder
    // can be browsed; later choices rewrite only files that went or changed.
    for (const auto& entry : list)
    {
        int size = 0;
        const char* bytes = findFactoryResource (entry.resourceName.toRawUTF8(), size);

        if (bytes == nullptr || size <= 0)
            continue;

        const auto cached = fileDirectlyIn (cacheFolder, factoryCacheFileName (entry.displayName));

        if (cached.existsAsFile() && cached.getSize() == size)
            continue;

        // Complete or not written at all: a file cut short by a full disk
        // would load in silence as a clipped IR.
        if (cached == juce::File() || ! replaceFileSafely (cached, bytes, (size_t) size))
            return reportFailure (error, "Could not restore factory IR bank");
    }

    const auto chosen = fileDirectlyIn (cacheFolder, factoryCacheFileName (list[(size_t) index].displayName));

    if (! chosen.existsAsFile())
        return reportFailure (error, "Factory IR data is missing");

    {
        const ApplyingState applying (applyingState);

        for (const auto& [id, value] : factoryParameterSet())
            setPlainParameterValue (id, value);
    }

    resetPost();

    if (! loadIrFile (slot, chosen, error, false))
        return false;

    setLastIrFolder (slot, cacheFolder);
    return true;
}

void HollvaneAudioProcessor::setPlainParameterValue (const juce::String& parameterId, float value)
{
    auto* parameter = parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}
