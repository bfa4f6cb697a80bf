// User presets and the factory presets: the preset file format, written and
// read here alone, the preset IR cache and the factory IR bank's cache.

#include "engine/PresetLibrary.h"

#include "engine/FactoryBank.h"
#include "engine/IrFiles.h"
#include "engine/PresetIrCache.h"
#include "engine/Presets.h"
#include "engine/RegularFiles.h"
#include "engine/SafeFileWrite.h"
#include "engine/StateXml.h"

#include <juce_audio_processors/juce_audio_processors.h>


namespace hollvane
{

namespace
{
    constexpr const char* presetTag = "HOLLVANE_PRESET";
    constexpr const char* embeddedData[] = { "irAData", "irBData" };
    constexpr const char* embeddedNames[] = { "irAName", "irBName" };

    /** Writes message to error when there is one; always nothing, for returning. */
    std::nullopt_t failure (juce::String* error, const juce::String& message)
    {
        reportFailure (error, message);
        return std::nullopt;
    }

    /** An IR file's complete bytes and its name, as a preset carries them. */
    struct EmbeddedIr
    {
        juce::MemoryBlock data;
        juce::String name;
    };

    /** What a slot's IR file gives a preset: nothing when the path names no
        regular file whose bytes read and number at least one (the preset
        then embeds nothing for the slot, as for a deleted file), or a file
        too large for any preset to carry. */
    struct Embeddable
    {
        std::optional<EmbeddedIr> ir;
        bool tooLarge = false;
    };

    Embeddable readEmbeddableIr (const juce::String& path)
    {
        const auto file = fileFromStoredPath (path);

        if (! isRegularFile (file))
            return {};

        // Checked before anything is read: a slot that plays two seconds of
        // a long recording would otherwise embed all of it.
        if (file.getSize() > maxEmbeddedIrBytes)
            return { std::nullopt, true };

        auto data = readRegularFile (file, maxEmbeddedIrBytes);

        if (! data.has_value() || data->isEmpty())
            return {};

        return { EmbeddedIr { std::move (*data), fileNameOfPath (path) }, false };
    }

    /** The preset's root element, its attributes in the order the format fixes. */
    std::unique_ptr<juce::XmlElement> makePresetXml (const juce::String& name, const juce::MemoryBlock& state,
                                                     const std::array<std::optional<EmbeddedIr>, 2>& irs)
    {
        auto xml = std::make_unique<juce::XmlElement> (presetTag);
        xml->setAttribute ("formatVersion", "1");
        xml->setAttribute ("name", name);
        xml->setAttribute ("state", state.toBase64Encoding());

        for (size_t slot = 0; slot < 2; ++slot)
        {
            if (const auto& ir = irs[slot])
            {
                xml->setAttribute (embeddedData[slot], ir->data.toBase64Encoding());
                xml->setAttribute (embeddedNames[slot], ir->name);
            }
        }

        return xml;
    }

    /** The preset's root element, or null when the file holds no XML element. */
    std::unique_ptr<juce::XmlElement> parsePresetFile (const juce::File& file)
    {
        // Bounded before it is read: a preset named after /dev/zero, or any
        // file larger than savePreset ever writes, is no preset.
        const auto bytes = readRegularFile (file, maxPresetFileBytes);

        if (! bytes.has_value())
            return {};

        // Decodes by byte-order mark, and text that is not UTF-8 as Windows-1252,
        // where JUCE's file parser would take any bytes for UTF-8.
        return parseUntrustedXml (juce::String::createStringFromData (bytes->getData(), (int) bytes->getSize()));
    }
} // namespace

//==============================================================================
bool PresetLibrary::save (const juce::String& name, const juce::MemoryBlock& state,
                          const std::array<juce::String, 2>& paths, juce::String* error) const
{
    const auto trimmed = name.trim();

    if (trimmed.isEmpty())
        return reportFailure (error, "Preset name is empty");

    // The files are read here, outside every lock, so that a slow disk never
    // holds up the editor's slot display.
    const std::array embeddable { readEmbeddableIr (paths[0]), readEmbeddableIr (paths[1]) };

    if (embeddable[0].tooLarge || embeddable[1].tooLarge)
        return reportFailure (error, "IR file too large to embed");

    const auto xml = makePresetXml (trimmed, state, { embeddable[0].ir, embeddable[1].ir });

    // Decided before anything is written: a name that leaves no file name
    // writes nothing, not even the folder.
    const auto fileName = presetFileName (trimmed);

    if (fileName.isEmpty())
        return reportFailure (error, "Could not save preset");

    const auto folder = presetsFolder();

    if (! createFolder (folder))
        return reportFailure (error, "Could not create preset folder");

    const auto file = fileDirectlyIn (folder, fileName);

    if (file == juce::File() || ! replaceFileWithTextSafely (file, xml->toString(), "\r\n"))
        return reportFailure (error, "Could not save preset");

    return true;
}

std::optional<juce::MemoryBlock> PresetLibrary::read (const juce::File& presetFile, juce::String* error) const
{
    if (! presetFile.existsAsFile())
        return failure (error, "Preset file not found");

    // Perhaps an earlier build's preset around a very long IR file: said as
    // it is, not read whole.
    if (isRegularFile (presetFile) && presetFile.getSize() > maxPresetFileBytes)
        return failure (error, "Preset file is too large");

    const auto xml = parsePresetFile (presetFile);

    if (xml == nullptr)
        return failure (error, "Invalid preset");

    const auto preset = valueTreeFromElement (*xml);

    if (! preset.isValid() || preset.getType().toString() != presetTag)
        return failure (error, "Not a Hollvane preset");

    juce::MemoryBlock blob;

    if (! preset.hasProperty ("state") || ! decodeBase64 (preset.getProperty ("state").toString(), blob))
        return failure (error, "Preset state is damaged");

    const auto stateXml = xmlFromStateBlob (blob.getData(), (int) blob.getSize());
    auto state = stateXml != nullptr ? valueTreeFromElement (*stateXml) : juce::ValueTree();

    if (! state.isValid())
        return failure (error, "Preset state is invalid");

    const auto cacheFolder = presetIrCacheFolder();

    if (! createFolder (cacheFolder))
        return failure (error, "Could not create preset IR cache");

    // Every embedded IR is staged and read by the IR loader before any takes
    // its name: a preset with one the loader refuses changes nothing.
    std::array<std::unique_ptr<StagedPresetIr>, 2> staged;

    for (int slot = 0; slot < 2; ++slot)
    {
        const auto data = preset.getProperty (embeddedData[slot]).toString();

        if (data.isEmpty())
            continue;

        juce::MemoryBlock ir;

        // No IR file has no bytes.
        if (! decodeBase64 (data, ir) || ir.isEmpty())
            return failure (error, "Embedded IR is damaged");

        // Whatever the name says, the file lands in the cache folder.
        const auto name = presetIrCacheName (presetFile, slot, preset.getProperty (embeddedNames[slot]).toString());
        auto& ours = staged[(size_t) slot];
        ours = std::make_unique<StagedPresetIr> (cacheFolder, name, std::move (ir));

        switch (ours->stage())
        {
            case StagedPresetIr::Staging::staged:        break;
            case StagedPresetIr::Staging::refused:       return failure (error, "Embedded IR is damaged");
            case StagedPresetIr::Staging::couldNotWrite: return failure (error, "Could not restore embedded IR");
        }
    }

    for (int slot = 0; slot < 2; ++slot)
    {
        // A preset without this slot's IR empties it, whatever it held.
        juce::String path;

        if (const auto& ours = staged[(size_t) slot])
        {
            const auto cached = ours->place();

            if (cached == juce::File())
                return failure (error, "Could not restore embedded IR");

            path = cached.getFullPathName();
        }

        state.setProperty (StateAttributes::irPath[slot], path, nullptr);
    }

    juce::MemoryBlock restored;

    if (const auto restoredXml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*restoredXml, restored);

    return restored;
}

juce::Array<juce::File> PresetLibrary::listUserPresets() const
{
    const auto folder = presetsFolder();

    if (! folder.isDirectory())
        return {};

    auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + presetFileExtension);
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
                      { return naturallyBefore (a.getFileNameWithoutExtension(), b.getFileNameWithoutExtension()); });
    return files;
}

juce::StringArray PresetLibrary::factoryPresetNames() const
{
    juce::StringArray names;

    for (const auto& entry : factoryPresetList())
        names.add (entry.displayName);

    return names;
}

std::optional<juce::File> PresetLibrary::factoryIr (int index, juce::String* error) const
{
    const auto list = factoryPresetList();

    if (index < 0 || index >= (int) list.size())
        return failure (error, "Factory preset not found");

    const auto cacheFolder = factoryIrCacheFolder();

    if (! createFolder (cacheFolder))
        return failure (error, "Could not create factory IR cache");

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
            return failure (error, "Could not restore factory IR bank");
    }

    const auto chosen = fileDirectlyIn (cacheFolder, factoryCacheFileName (list[(size_t) index].displayName));

    if (! chosen.existsAsFile())
        return failure (error, "Factory IR data is missing");

    return chosen;
}

} // namespace hollvane
