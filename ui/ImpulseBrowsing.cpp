#include "ui/ImpulseBrowsing.h"

#include "engine/Processor.h"
#include "engine/RegularFiles.h"

#include <algorithm>
#include <array>

namespace hollvane
{

namespace
{
    // The one extension list behind both the name test and the chooser patterns, so both accept
    // the same three extensions.
    constexpr std::array<const char*, 3> impulseExtensions { "wav", "aif", "aiff" };

    /** Every spelling of an extension in upper and lower case, all lower first. */
    juce::StringArray caseSpellings (const juce::String& extension)
    {
        juce::StringArray spellings;
        const int length = extension.length();

        // Bit i of mask upper-cases character i: for "wav", mask 0 gives "wav", 1 "Wav", 7 "WAV",
        // eight spellings in all; "aiff" gives sixteen.
        for (int mask = 0; mask < (1 << length); ++mask)
        {
            juce::String spelling;

            for (int i = 0; i < length; ++i)
            {
                const auto c = juce::String::charToString (extension[i]);
                spelling << ((mask >> i) & 1 ? c.toUpperCase() : c);
            }

            spellings.add (spelling);
        }

        return spellings;
    }

    /** The slot's current file, or an empty File for an empty slot. */
    juce::File currentFileOf (const IrSlotInfo& slot)
    {
        // An empty stored path gives an empty File instead of being resolved as a path.
        return slot.fullPath.isEmpty() ? juce::File() : fileFromStoredPath (slot.fullPath);
    }
} // namespace

bool isImpulseFileName (const juce::String& pathOrName)
{
    const auto name = fileNameOfPath (pathOrName);
    // Only the last dot counts: "IR.wav.bak" is rejected, and a name with no dot never matches.
    const int dot = name.lastIndexOfChar ('.');

    if (dot < 0)
        return false;

    const auto extension = name.substring (dot + 1).toLowerCase();
    return std::any_of (impulseExtensions.begin(), impulseExtensions.end(),
                        [&] (const char* e) { return extension == e; });
}

juce::String impulseFilePatterns()
{
    juce::StringArray patterns;

    for (const auto* extension : impulseExtensions)
        for (const auto& spelling : caseSpellings (extension))
            patterns.add ("*." + spelling);

    // Joined with ";", the form the chooser's pattern list takes: "*.wav;*.Wav;…".
    return patterns.joinIntoString (";");
}

bool compareFileNames (const juce::File& a, const juce::File& b)
{
    return a.getFileName().compareNatural (b.getFileName(), true) < 0;
}

juce::Array<juce::File> impulseFilesIn (const juce::File& folder)
{
    juce::Array<juce::File> files;

    if (! folder.isDirectory())
        return files;

    // Regular files only: a step onto a FIFO would block the load for good.
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*"))
        if (isImpulseFileName (file.getFileName()) && isRegularFile (file))
            files.add (file);

    std::sort (files.begin(), files.end(), compareFileNames);
    return files;
}

juce::File impulseFileAfterStep (const juce::Array<juce::File>& sortedFiles, const juce::File& current, int direction)
{
    const int n = sortedFiles.size();

    if (n == 0)
        return {};

    const int step = direction < 0 ? -1 : 1;
    // An empty current File is treated as a file not in the listing.
    const int index = current == juce::File() ? -1 : sortedFiles.indexOf (current);

    // With no known position a step starts at an end: forward to the first file, back to the last.
    if (index < 0)
        return sortedFiles[step < 0 ? n - 1 : 0];

    // Adding n keeps the index non-negative: with 5 files, index 0 stepping back gives (0 - 1 + 5)
    // % 5 = 4, the last file.
    return sortedFiles[(index + step + n) % n];
}

juce::File stepFolderFor (const IrSlotInfo& slot, const juce::File& browseFolder)
{
    // The folder is not checked here; a missing one lists no files.
    return slot.fullPath.isNotEmpty() ? currentFileOf (slot).getParentDirectory() : browseFolder;
}

juce::File chooserFolderFor (const juce::File& browseFolder, const IrSlotInfo& slot)
{
    // An existing browse folder always wins; otherwise an empty slot keeps the browse folder as
    // given.
    if (browseFolder.isDirectory() || slot.fullPath.isEmpty())
        return browseFolder;

    return currentFileOf (slot).getParentDirectory();
}

ChooserRequest impulseChooserRequest (const juce::File& initialFolder)
{
    return { "Load cabinet impulse",
             initialFolder,
             impulseFilePatterns(),
             juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
             true };
}

std::unique_ptr<juce::FileChooser> makeImpulseChooser (const juce::File& initialFolder)
{
    return DialogSeam::makeFileChooser (impulseChooserRequest (initialFolder));
}

bool loadImpulseIntoSlot (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot, const juce::File& file)
{
    juce::String error;

    if (processor.loadIrFile (slot, file, &error, false))
        return true;

    dialogs.showAlert ({ juce::MessageBoxIconType::WarningIcon, "Hollvane",
                         error.isNotEmpty() ? error : juce::String ("Could not load impulse.") });
    return false;
}

void chooseImpulseFile (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot)
{
    const auto folder = chooserFolderFor (processor.getIrBrowseFolder (slot), processor.getSlotInfo (slot));

    // The answer reaches the seam only while it and this chooser are open, and
    // the processor outlives the editor that owns the seam.
    dialogs.openChooser (impulseChooserRequest (folder), [&processor, &dialogs, slot] (const juce::File& chosen)
    {
        // Rejects both a cancel, an empty File, and a chosen folder.
        if (chosen.existsAsFile())
            loadImpulseIntoSlot (processor, dialogs, slot, chosen);
    });
}

bool stepImpulseInFolder (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot, int direction,
                          FolderStepPosition& position)
{
    const auto info = processor.getSlotInfo (slot);
    // The recorded failure counts only while the slot still holds the path it held then: slot on
    // a.wav, failed step onto b.wav, next step counts from b.wav and lands on c.wav.
    const bool fromFailed = position.failedFile != juce::File() && position.slotPath == info.fullPath;
    const auto current = fromFailed ? position.failedFile : currentFileOf (info);
    // After a failure the folder is the failed file's, not the slot's browse folder.
    const auto folder = fromFailed ? current.getParentDirectory() : stepFolderFor (info, processor.getIrBrowseFolder (slot));
    const auto next = impulseFileAfterStep (impulseFilesIn (folder), current, direction);

    // Nothing was loaded, and position stays as it was.
    if (next == juce::File())
        return false;

    const bool loaded = loadImpulseIntoSlot (processor, dialogs, slot, next);
    // A success clears position so the next step counts from the newly loaded file; a failure
    // records the slot's path with the file that failed.
    position = loaded ? FolderStepPosition {} : FolderStepPosition { info.fullPath, next };
    return loaded;
}

bool stepImpulseInFolder (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot, int direction)
{
    // A fresh empty position each call, so a failure recorded in it is dropped on return.
    FolderStepPosition fromSlotFile;
    return stepImpulseInFolder (processor, dialogs, slot, direction, fromSlotFile);
}

} // namespace hollvane
