#include "engine/PresetIrCache.h"

#include "engine/IrFiles.h"
#include "engine/Presets.h"
#include "engine/RegularFiles.h"

namespace hollvane
{

namespace
{
    juce::String extensionOf (const juce::String& name)
    {
        const int dot = name.lastIndexOfChar ('.');
        return dot >= 0 ? name.substring (dot) : juce::String();
    }

    /** Whether the file is one the IR loader takes. */
    bool loadsAsAnIr (const juce::File& file)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        IrFileContents contents;
        juce::String ignored;
        return readIrFile (formats, file, contents, ignored);
    }

    bool holdsExactly (const juce::File& file, const juce::MemoryBlock& content)
    {
        if (! isRegularFile (file) || file.getSize() != (juce::int64) content.getSize())
            return false;

        const auto bytes = readRegularFile (file, (juce::int64) content.getSize());
        return bytes.has_value() && *bytes == content;
    }

    enum class Holds { theseBytes, anotherIr, noIr };

    Holds whatIsIn (const juce::File& file, const juce::MemoryBlock& content)
    {
        if (holdsExactly (file, content))
            return Holds::theseBytes;

        return loadsAsAnIr (file) ? Holds::anotherIr : Holds::noIr;
    }

    /** Tagged names tried after the plain one. The first is taken by other
        bytes only by an IR named after another's hash; the rest are there for
        presets made to take those too. */
    constexpr int taggedNamesTried = 16;
} // namespace

StagedPresetIr::StagedPresetIr (const juce::File& cacheFolder, const juce::String& cacheName, juce::MemoryBlock bytes)
    : folder (cacheFolder), name (cacheName), content (std::move (bytes)), staged (cacheFolder, extensionOf (cacheName))
{
}

StagedPresetIr::Staging StagedPresetIr::stage()
{
    // Checked in memory, by the extension its cache name gives it, so that
    // an IR the loader refuses never reaches the folder.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    IrFileContents contents;
    juce::String ignored;

    if (! readIrFromMemory (formats, content, name, contents, ignored))
        return Staging::refused;

    return staged.write (content.getData(), content.getSize()) == SafeWrite::done ? Staging::staged : Staging::couldNotWrite;
}

juce::File StagedPresetIr::place()
{
    for (int tagged = -1; tagged < taggedNamesTried; ++tagged)
    {
        const auto target = fileDirectlyIn (folder, tagged < 0 ? name : contentTaggedName (name, content, tagged));

        if (target == juce::File())
            return {};

        switch (staged.claim (target))
        {
            case StagedFile::Claim::done:      return target;
            case StagedFile::Claim::failed:    return {};
            case StagedFile::Claim::nameTaken: break;
        }

        auto holds = whatIsIn (target, content);

        if (holds == Holds::noIr)
        {
            // Another process may be about to replace the same spoilt file,
            // or may just have: looked at again, and replaced, under a lock
            // that every such replacement takes.
            const FolderLock lock (folder);

            if (! lock.isLocked())
                return {};

            holds = whatIsIn (target, content);

            if (holds == Holds::noIr)
                return staged.replace (target) ? target : juce::File();
        }

        if (holds == Holds::theseBytes)
            return target;
    }

    return {};
}

} // namespace hollvane
