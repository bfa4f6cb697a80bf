#pragma once

#include "engine/IrFiles.h"
#include "ui/DialogSeam.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class HollvaneAudioProcessor;

/** Picking impulse-response files for the two IR slots: by chooser, by drop
    and by stepping through the slot's folder. The folder listing, its order
    and the step are plain functions; the editor's operations below put them
    together with the processor and the editor's dialogs.

    Extensions: the browsers offer .wav, .aif and .aiff in any case. On Linux
    findChildFiles and zenity's chooser match patterns case-sensitively
    ("*.wav" misses "X.WAV"), so names are tested here and the chooser gets
    every case spelling of the three patterns. */
namespace hollvane
{

/** Whether a dropped or listed name ends in .wav, .aif or .aiff, in any case.
    Only the text after the last path separator counts. */
bool isImpulseFileName (const juce::String& pathOrName);

/** The chooser's pattern list: "*.wav;*.aif;*.aiff" in every case spelling. */
juce::String impulseFilePatterns();

/** The order of a folder listing: natural order of the file names with case
    sensitivity on, so "IR 2" comes before "IR 10" and "Room" before "amp". */
bool compareFileNames (const juce::File& a, const juce::File& b);

/** The impulse files directly in a folder (hidden ones included, subfolders
    not), in the order of compareFileNames. */
juce::Array<juce::File> impulseFilesIn (const juce::File& folder);

/** The file a step lands on in a sorted listing: the neighbour of current,
    wrapping round at both ends; the first file (direction >= 0) or the last
    (direction < 0) when current is not in the listing; an empty File when
    the listing is empty. */
juce::File impulseFileAfterStep (const juce::Array<juce::File>& sortedFiles, const juce::File& current, int direction);

/** The folder a step browses: the current IR's folder, else the slot's
    browse folder. */
juce::File stepFolderFor (const IrSlotInfo& slot, const juce::File& browseFolder);

/** The folder a chooser opens in: the slot's browse folder when it exists,
    else the current IR's folder, else the browse folder as it is. */
juce::File chooserFolderFor (const juce::File& browseFolder, const IrSlotInfo& slot);

/** The request behind the chooser of an IR slot. */
ChooserRequest impulseChooserRequest (const juce::File& initialFolder);

/** The JUCE chooser of an IR slot, opening in initialFolder. */
std::unique_ptr<juce::FileChooser> makeImpulseChooser (const juce::File& initialFolder);

//==============================================================================
// The editor's operations, on the message thread. Each calls the processor
// synchronously; none updates a card, which shows the slot at its next refresh.

/** Loads a file into a slot; on failure shows the "Hollvane" warning with the
    processor's message (or "Could not load impulse.") and the slot keeps
    what it had. Returns whether the file loaded. */
bool loadImpulseIntoSlot (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot, const juce::File& file);

/** Opens the slot's chooser; a chosen file loads into the slot, a cancel or
    a chosen folder does nothing. */
void chooseImpulseFile (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot);

/** Where a slot's folder stepping stands when it is not on the slot's own
    file: on a file that a step failed to load, for as long as the slot
    holds the IR it held then. Without it a damaged file would stop every
    step at its neighbour, each press failing on it again. */
struct FolderStepPosition
{
    juce::String slotPath;
    juce::File failedFile;
};

/** Loads the previous (direction < 0) or next impulse file of the slot's
    folder, counting from position when it still applies (else from the
    slot's file). A load that fails moves position onto the failed file.
    Returns false, doing nothing, when the folder is missing or holds no
    impulse file; otherwise what loadImpulseIntoSlot returned. */
bool stepImpulseInFolder (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot, int direction,
                          FolderStepPosition& position);

/** The same from the slot's own file, keeping no position. */
bool stepImpulseInFolder (HollvaneAudioProcessor& processor, DialogSeam& dialogs, int slot, int direction);

} // namespace hollvane
