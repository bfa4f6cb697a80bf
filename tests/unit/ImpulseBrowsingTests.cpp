/*
 * Tests the impulse browsing helpers and the dialog seam. It covers listing impulse files in a
 * folder, picking the next or previous file, stepping a processor slot through its folder, loading
 * a chosen file and opening the file chooser. The free functions take the processor and a
 * DialogSeam as arguments, so RecordedDialogs can replace real dialogs: it keeps every chooser
 * request, its answer callback and every alert, and a test answers a chooser later by calling a
 * stored callback. The fixture writes small real WAV files into temporary folders and checks
 * results through the processor's slot info and its saved state blob. One test steps through the
 * editor's own method instead, to cover what the editor remembers between failed steps.
 */
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/TempFolder.h"
#include "ui/DialogSeam.h"
#include "ui/ImpulseBrowsing.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace hollvane;

namespace
{
    /** A dialog seam whose chooser and alert only record what was asked. */
    struct RecordedDialogs
    {
        RecordedDialogs()
        {
            // The handlers capture this, so they record into this object's vectors; requests and
            // answers are pushed together, so their back() entries always belong to the same
            // chooser.
            seam.setChooserHandler ([this] (const ChooserRequest& request, DialogSeam::ChooserAnswer answer)
            {
                requests.push_back (request);
                answers.push_back (std::move (answer));
            });
            seam.setAlertHandler ([this] (const AlertRequest& alert) { alerts.push_back (alert); });
        }

        DialogSeam seam;
        std::vector<ChooserRequest> requests;
        std::vector<DialogSeam::ChooserAnswer> answers;
        std::vector<AlertRequest> alerts;
    };

    // The full saved state; comparing it before and after an operation shows that nothing the
    // processor would store has changed.
    juce::MemoryBlock stateOf (HollvaneAudioProcessor& processor)
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    class ImpulseBrowsingTest : public testing::Test
    {
    protected:
        /** A small real IR file; its level tells one write from another. */
        juce::File writeIr (const juce::File& file, float level = 0.5f)
        {
            auto audio = audio_files::tones (1, 256, 44100.0);
            // A level of 0.5 leaves the tones as generated and 0.25 halves them, so two writes at
            // different levels produce different file contents.
            audio.applyGain (level / 0.5f);
            audio_files::write (file, audio, 44100.0);
            return file;
        }

        /** The fixture folder: impulse files in several spellings and a text file. */
        juce::File fixtureFolder()
        {
            const auto folder = root.get().getChildFile ("cabs");
            folder.createDirectory();

            // Six impulse names that mix capitals, lower case, numbers of unequal length and an
            // upper-case extension, plus notes.txt, which the listing must skip.
            for (const auto* name : { "IR 1.wav", "IR 2.wav", "IR 10.wav", "Room.wav", "amp.wav", "X.WAV" })
                writeIr (folder.getChildFile (name));

            folder.getChildFile ("notes.txt").replaceWithText ("not audio");
            return folder;
        }

        // The slot's path as the processor reports it; loadedName keeps only the file name, so
        // expectations need not spell out whole paths.
        juce::String loadedPath (int slot) const { return processor.getSlotInfo (slot).fullPath; }

        juce::String loadedName (int slot) const { return juce::File (loadedPath (slot)).getFileName(); }

        void load (int slot, const juce::File& file)
        {
            juce::String error;
            // ASSERT_TRUE returns only from this helper; the message names the file and the
            // processor's error text.
            ASSERT_TRUE (processor.loadIrFile (slot, file, &error, false)) << file.getFullPathName() << ": " << error;
        }

        TempFolder root, commonData;
        HollvaneAudioProcessor processor { commonData.get() };
        RecordedDialogs dialogs;
    };
} // namespace

//==============================================================================
TEST (ImpulseFiles, ListingKeepsImpulsesInNaturalCaseSensitiveOrder)
{
    TempFolder folder;
    // The listing keeps wav, aif and aiff in any case, hidden names included. It drops flac, a
    // .bak suffix, text files and, below, a directory named sub.wav.
    const char* names[] = { "amp.wav", "IR 10.wav", "notes.txt", "X.WAV", "Room.wav", "IR 2.wav", "IR 1.wav",
                            ".hidden.aif", "Cab.AiFf", "cab.flac", "cab.wav.bak" };

    for (const auto* name : names)
        folder.get().getChildFile (name).replaceWithText ("x");

    folder.get().getChildFile ("sub.wav").createDirectory();

    juce::StringArray listed;

    for (const auto& file : impulseFilesIn (folder.get()))
        listed.add (file.getFileName());

    // Digits by value (2 before 10); letters by code, so upper case first.
    EXPECT_EQ (listed.joinIntoString ("|"), ".hidden.aif|Cab.AiFf|IR 1.wav|IR 2.wav|IR 10.wav|Room.wav|X.WAV|amp.wav");

    // A folder that does not exist gives an empty list rather than an error.
    EXPECT_TRUE (impulseFilesIn (folder.get().getChildFile ("missing")).isEmpty());
    // compareFileNames looks at the file name alone: "Room.wav" comes before "amp.wav" even though
    // its folder /a differs from /b.
    EXPECT_TRUE (compareFileNames (juce::File ("/a/Room.wav"), juce::File ("/b/amp.wav")));
    EXPECT_FALSE (compareFileNames (juce::File ("/b/amp.wav"), juce::File ("/a/Room.wav")));
}

TEST (ImpulseFiles, StepWrapsBothWaysAndFallsBackToTheEnds)
{
    const juce::Array<juce::File> files { juce::File ("/f/IR 1.wav"), juce::File ("/f/IR 2.wav"), juce::File ("/f/IR 10.wav") };

    struct Case { const char* current; int direction; const char* expected; };
    // Over three files, forward from the last wraps to the first and backward from the first wraps
    // to the last. Only the sign of direction counts. A file not in the list, including a
    // case-changed spelling and an empty File, gives the first file going forward and the last
    // going backward.
    const Case cases[] = {
        { "/f/IR 2.wav", 1, "/f/IR 10.wav" },
        { "/f/IR 10.wav", 1, "/f/IR 1.wav" },
        { "/f/IR 1.wav", -1, "/f/IR 10.wav" },
        { "/f/IR 10.wav", -1, "/f/IR 2.wav" },
        { "/f/IR 1.wav", 0, "/f/IR 2.wav" },       // any direction but a negative one is next
        { "/f/IR 1.wav", 7, "/f/IR 2.wav" },
        { "/f/IR 1.wav", -7, "/f/IR 10.wav" },
        { "/f/gone.wav", 1, "/f/IR 1.wav" },       // not listed: first or last
        { "/f/gone.wav", -1, "/f/IR 10.wav" },
        { "/f/ir 2.wav", 1, "/f/IR 1.wav" },       // names differ by case on Linux
        { "", 1, "/f/IR 1.wav" },
        { "", -1, "/f/IR 10.wav" },
    };

    for (const auto& [current, direction, expected] : cases)
    {
        // An empty string becomes a default File rather than a path, the form the tests use for an
        // empty slot.
        const auto currentFile = juce::String (current).isEmpty() ? juce::File() : juce::File (current);
        EXPECT_EQ (impulseFileAfterStep (files, currentFile, direction).getFullPathName(), expected) << current << " " << direction;
    }

    // An empty list gives an empty File whatever the current file is.
    EXPECT_EQ (impulseFileAfterStep ({}, juce::File ("/f/IR 1.wav"), 1), juce::File());

    // A single file is its own next and its own previous.
    const juce::Array<juce::File> one { juce::File ("/f/only.wav") };
    EXPECT_EQ (impulseFileAfterStep (one, juce::File ("/f/only.wav"), 1), juce::File ("/f/only.wav"));
    EXPECT_EQ (impulseFileAfterStep (one, juce::File ("/f/only.wav"), -1), juce::File ("/f/only.wav"));
}

//==============================================================================
TEST_F (ImpulseBrowsingTest, StepsThroughARealFolderInBothDirections)
{
    // A lower-case name that sorts between the capitals only when case is
    // ignored: without it the case-blind order is a rotation of the same cycle.
    const auto folder = fixtureFolder();
    // Case-sensitive order is IR 1, IR 2, IR 10, Room, X, amp, mid; a case-blind order would put
    // mid between IR 10 and Room, so the Room row would fail.
    writeIr (folder.getChildFile ("mid.wav"));

    struct Case { int slot; const char* from; int direction; const char* to; };
    // Each case loads its from file first, so the cases do not depend on one another; the slot 1
    // rows show that a slot steps in the folder of its own file.
    const Case cases[] = {
        { 0, "IR 1.wav", 1, "IR 2.wav" },
        { 0, "IR 2.wav", 1, "IR 10.wav" },
        { 0, "IR 10.wav", 1, "Room.wav" },
        { 0, "Room.wav", 1, "X.WAV" },
        { 0, "X.WAV", 1, "amp.wav" },
        { 0, "amp.wav", 1, "mid.wav" },
        { 0, "mid.wav", 1, "IR 1.wav" },
        { 0, "IR 1.wav", -1, "mid.wav" },
        { 0, "IR 10.wav", -1, "IR 2.wav" },
        { 1, "Room.wav", -1, "IR 10.wav" },
        { 1, "mid.wav", 1, "IR 1.wav" },
    };

    for (const auto& [slot, from, direction, to] : cases)
    {
        load (slot, folder.getChildFile (from));
        // True means a file was loaded; no chooser or alert is expected anywhere in the test.
        EXPECT_TRUE (stepImpulseInFolder (processor, dialogs.seam, slot, direction)) << from;
        EXPECT_EQ (loadedPath (slot), folder.getChildFile (to).getFullPathName()) << from << " " << direction;
        EXPECT_TRUE (processor.getSlotInfo (slot).loaded) << to;
    }

    EXPECT_TRUE (dialogs.alerts.empty());
    EXPECT_TRUE (dialogs.requests.empty());
}

TEST_F (ImpulseBrowsingTest, ADeletedCurrentFileStepsToTheFirstOrTheLast)
{
    const auto folder = fixtureFolder();
    const auto gone = folder.getChildFile ("IR 5.wav");

    for (const auto& [direction, expected] : { std::pair { 1, "IR 1.wav" }, std::pair { -1, "amp.wav" } })
    {
        // IR 5.wav is written, loaded and deleted again in each round; since it is no longer
        // listed, forward gives the first name and backward the last, amp.wav.
        load (0, writeIr (gone));
        ASSERT_TRUE (gone.deleteFile());

        EXPECT_TRUE (stepImpulseInFolder (processor, dialogs.seam, 0, direction));
        EXPECT_EQ (loadedName (0), expected) << direction;
    }

    // An empty slot steps from the remembered folder.
    processor.clearSlot (0);
    processor.setLastIrFolder (0, folder);
    // With no current file the remembered folder is listed, and a backward step from no file lands
    // on its last name.
    EXPECT_TRUE (stepImpulseInFolder (processor, dialogs.seam, 0, -1));
    EXPECT_EQ (loadedName (0), "amp.wav");
}

TEST_F (ImpulseBrowsingTest, AOneFileFolderReloadsItsFile)
{
    const auto folder = root.get().getChildFile ("one");
    folder.createDirectory();
    folder.getChildFile ("readme.txt").replaceWithText ("x");
    const auto only = writeIr (folder.getChildFile ("Only.wav"), 0.5f);

    for (const int direction : { 1, -1 })
    {
        load (0, only);
        // The loaded waveform before the file changes on disk, compared after the step.
        const auto before = processor.getSlotInfo (0).waveform;

        // The file changes on disk (a quarter of its length): a step must read it again.
        audio_files::write (only, audio_files::tones (1, 64, 44100.0), 44100.0);
        // In a one-file folder either direction lands on the same file, and the step loads it
        // again rather than skipping a file that is already current.
        EXPECT_TRUE (stepImpulseInFolder (processor, dialogs.seam, 0, direction));

        const auto info = processor.getSlotInfo (0);
        EXPECT_EQ (info.fullPath, only.getFullPathName());
        EXPECT_NE (info.waveform, before) << direction;
        // The original content is restored so that the next round's load and change differ again.
        writeIr (only, 0.5f);
    }
}

TEST_F (ImpulseBrowsingTest, StepsThatFindNothingChangeNothing)
{
    const auto folder = fixtureFolder();
    const auto empty = root.get().getChildFile ("no impulses");
    empty.createDirectory();
    empty.getChildFile ("notes.txt").replaceWithText ("x");

    // Empty slot, no remembered folder and no factory pack.
    EXPECT_FALSE (stepImpulseInFolder (processor, dialogs.seam, 0, 1));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);

    // A remembered folder without impulse files.
    processor.setLastIrFolder (1, empty);
    EXPECT_FALSE (stepImpulseInFolder (processor, dialogs.seam, 1, 1));
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);

    // The current IR's folder is gone: the step does not fall back elsewhere.
    const auto moved = root.get().getChildFile ("moved");
    moved.createDirectory();
    load (0, writeIr (moved.getChildFile ("cab.wav")));
    // The remembered folder is set to one full of impulses, so any fallback to it would find a
    // file; the path, the state blob and the empty alert list show that none took place.
    processor.setLastIrFolder (0, folder);
    ASSERT_TRUE (moved.deleteRecursively());
    const auto blob = stateOf (processor);

    EXPECT_FALSE (stepImpulseInFolder (processor, dialogs.seam, 0, 1));
    EXPECT_EQ (loadedPath (0), moved.getChildFile ("cab.wav").getFullPathName());
    EXPECT_EQ (stateOf (processor), blob);
    EXPECT_TRUE (dialogs.alerts.empty());
}

TEST_F (ImpulseBrowsingTest, AFailedLoadAlertsWithTheProcessorsTextAndKeepsTheSlot)
{
    const auto folder = fixtureFolder();
    const auto textAsWav = folder.getChildFile ("x.wav");
    textAsWav.replaceWithText ("this is no audio file");

    load (0, folder.getChildFile ("Room.wav"));
    const auto slotBefore = processor.getSlotInfo (0);
    const auto blobBefore = stateOf (processor);

    struct Case { juce::File file; const char* message; };
    // The alert carries the processor's error text: unreadable content gives "Unsupported audio
    // file", while a missing file and a folder both give "File not found".
    const Case cases[] = {
        { textAsWav, "Unsupported audio file" },
        { folder.getChildFile ("missing.wav"), "File not found" },
        { folder, "File not found" },
    };

    for (const auto& [file, message] : cases)
    {
        dialogs.alerts.clear();
        EXPECT_FALSE (loadImpulseIntoSlot (processor, dialogs.seam, 0, file));

        ASSERT_EQ (dialogs.alerts.size(), 1u) << message;
        // A warning icon, the title "Hollvane" and the processor's message, compared as a whole.
        EXPECT_EQ (dialogs.alerts[0], (AlertRequest { juce::MessageBoxIconType::WarningIcon, "Hollvane", message }));

        const auto slotAfter = processor.getSlotInfo (0);
        EXPECT_EQ (slotAfter.fullPath, slotBefore.fullPath) << message;
        EXPECT_EQ (slotAfter.waveform, slotBefore.waveform) << message;
        EXPECT_TRUE (slotAfter.loaded) << message;
        // An unchanged state blob shows that a failed load leaves both the slot and the stored
        // state exactly as they were.
        EXPECT_EQ (stateOf (processor), blobBefore) << message;
    }

    // A step onto the text file (it sorts right after "amp.wav") alerts the same way.
    dialogs.alerts.clear();
    load (0, folder.getChildFile ("amp.wav"));
    // The step returns false after the alert, and amp.wav stays loaded.
    EXPECT_FALSE (stepImpulseInFolder (processor, dialogs.seam, 0, 1));
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].message, "Unsupported audio file");
    EXPECT_EQ (loadedName (0), "amp.wav");
}

TEST_F (ImpulseBrowsingTest, StepsGoPastADamagedFileThatKeepsFailing)
{
    const auto folder = root.get().getChildFile ("three");
    folder.createDirectory();
    const auto first = writeIr (folder.getChildFile ("a.wav"), 0.5f);
    // b.wav holds only text, so every attempt to load it fails; a.wav and c.wav are written at
    // different levels so their contents differ.
    folder.getChildFile ("b.wav").replaceWithText ("damaged: no RIFF header");
    const auto last = writeIr (folder.getChildFile ("c.wav"), 0.25f);

    // Through the editor's own < and >, as the cards call them.
    HollvaneAudioProcessorEditor editor (processor);
    std::vector<AlertRequest> alerts;
    editor.getDialogs().setAlertHandler ([&alerts] (const AlertRequest& alert) { alerts.push_back (alert); });

    struct Step { int direction; const char* playing; int alertsSoFar; };
    // From a.wav, +1 fails on b.wav and a.wav plays on, yet the next +1 goes from b.wav to c.wav,
    // so the editor keeps the failed file as its place. −1 from c.wav fails on b.wav again, and
    // the next −1 goes from b.wav to a.wav. The last two rows wrap round between a and c with no
    // new alert.
    const Step steps[] = {
        { +1, "a.wav", 1 },   // onto b.wav: it fails, a.wav plays on
        { +1, "c.wav", 1 },   // past b.wav
        { -1, "c.wav", 2 },   // back onto b.wav: fails again
        { -1, "a.wav", 2 },
        { -1, "c.wav", 2 },   // wrapping round, nothing damaged on the way
        { +1, "a.wav", 2 },
    };

    load (0, first);

    for (const auto& [direction, playing, alertsSoFar] : steps)
    {
        editor.stepImpulseInFolder (0, direction);
        EXPECT_EQ (loadedName (0), playing) << direction;
        EXPECT_TRUE (processor.getSlotInfo (0).loaded);
        ASSERT_EQ ((int) alerts.size(), alertsSoFar) << playing;
    }

    EXPECT_EQ (alerts.back().message, "Unsupported audio file");

    // Once the slot holds another IR, its own file is where stepping stands again.
    editor.stepImpulseInFolder (0, +1);    // from a.wav onto b.wav: fails
    // Loading c.wav directly after the failed step makes the slot's own file the starting point
    // again: −1 lands on b.wav for a fourth alert instead of going from b.wav to a.wav.
    load (0, last);
    editor.stepImpulseInFolder (0, -1);    // from c.wav onto b.wav: fails, c.wav plays on
    EXPECT_EQ (loadedName (0), "c.wav");
    EXPECT_EQ ((int) alerts.size(), 4);
}

//==============================================================================
TEST_F (ImpulseBrowsingTest, ChooserOpensInTheRememberedFolderFirst)
{
    const auto remembered = root.get().getChildFile ("remembered");
    const auto current = root.get().getChildFile ("current");
    remembered.createDirectory();
    current.createDirectory();

    // Each call clears the old requests and expects exactly one new one; if none arrives, a path
    // that matches no expectation is returned so the comparison fails too.
    const auto openedIn = [this] (int slot)
    {
        dialogs.requests.clear();
        chooseImpulseFile (processor, dialogs.seam, slot);
        EXPECT_EQ (dialogs.requests.size(), 1u);
        return dialogs.requests.empty() ? juce::File ("/none") : dialogs.requests.back().initialFileOrFolder;
    };

    // Nothing remembered, no factory pack, nothing loaded: the dialog's own default.
    EXPECT_EQ (openedIn (0), juce::File());

    load (0, writeIr (current.getChildFile ("cab.wav")));
    processor.setLastIrFolder (0, remembered);
    // The remembered folder is preferred over the folder of the loaded IR.
    EXPECT_EQ (openedIn (0), remembered);

    // The remembered folder is gone: the current IR's folder instead.
    ASSERT_TRUE (remembered.deleteRecursively());
    EXPECT_EQ (openedIn (0), current);

    // Each slot has its own folder.
    EXPECT_EQ (openedIn (1), juce::File());

    const auto& request = dialogs.requests.back();
    EXPECT_EQ (request.title, "Load cabinet impulse");
    // This chooser selects files only, where the export panel's chooser selects directories.
    EXPECT_EQ (request.flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    EXPECT_TRUE (request.useNativeDialog);

    // The filters name the three extensions in every spelling: zenity's
    // (GTK's) filter matches them case-sensitively here, JUCE's own dialog
    // ignores case; either must let every spelling of the three through.
    juce::StringArray patterns;
    patterns.addTokens (request.filters, ";", "");
    EXPECT_TRUE (patterns.contains ("*.wav") && patterns.contains ("*.aif") && patterns.contains ("*.aiff")) << request.filters;

    const juce::WildcardFileFilter juceFilter (request.filters, "*", "IR files");
    const auto gtkAccepts = [&patterns] (const juce::String& name)
    {
        // matchesWildcard with false is case-sensitive, matching the GTK filter, while juceFilter
        // checks the same patterns as JUCE's own dialog.
        return std::any_of (patterns.begin(), patterns.end(), [&] (const juce::String& p) { return name.matchesWildcard (p, false); });
    };

    for (const auto* name : { "a.wav", "B.WAV", "c.Wav", "d.aif", "E.AIF", "f.aiff", "G.AIFF", "h.aIfF", "i.wAV" })
    {
        EXPECT_TRUE (gtkAccepts (name)) << name;
        EXPECT_TRUE (juceFilter.isFileSuitable (juce::File ("/irs").getChildFile (name))) << name;
    }

    // Rejected: another extension, .wav not at the end, a longer extension and a name with no dot.
    for (const auto* name : { "a.flac", "b.wav.txt", "c.wavx", "d.txt", "wav" })
    {
        EXPECT_FALSE (gtkAccepts (name)) << name;
        EXPECT_FALSE (juceFilter.isFileSuitable (juce::File ("/irs").getChildFile (name))) << name;
    }
}

TEST_F (ImpulseBrowsingTest, ChooserAnswersLoadOnlyFilesAndOnlyFromTheNewestChooser)
{
    const auto folder = fixtureFolder();

    // Cancel, and a folder chosen: nothing happens.
    chooseImpulseFile (processor, dialogs.seam, 1);
    // An empty File is a cancel and a folder answer is ignored, so slot 1 stays empty after both.
    dialogs.answers.back() (juce::File());
    chooseImpulseFile (processor, dialogs.seam, 1);
    dialogs.answers.back() (folder);
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);

    // A file: it loads into the slot the chooser was opened for.
    chooseImpulseFile (processor, dialogs.seam, 1);
    dialogs.answers.back() (folder.getChildFile ("IR 10.wav"));
    EXPECT_EQ (loadedName (1), "IR 10.wav");
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);

    // A's chooser is replaced by B's before it answers: only B's answer counts.
    chooseImpulseFile (processor, dialogs.seam, 0);
    // Copies of both answers are kept. Opening B's chooser makes A's callback stale, so A's answer
    // loads nothing into slot 0.
    auto answerA = dialogs.answers.back();
    chooseImpulseFile (processor, dialogs.seam, 1);
    auto answerB = dialogs.answers.back();

    answerA (folder.getChildFile ("Room.wav"));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
    answerB (folder.getChildFile ("amp.wav"));
    EXPECT_EQ (loadedName (1), "amp.wav");

    // A chosen text file named .wav alerts.
    const auto textAsWav = folder.getChildFile ("x.wav");
    textAsWav.replaceWithText ("this is no audio file");
    chooseImpulseFile (processor, dialogs.seam, 1);
    // A chosen file that fails to load raises one alert and leaves amp.wav in slot 1.
    dialogs.answers.back() (textAsWav);
    EXPECT_EQ (loadedName (1), "amp.wav");
    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0].message, "Unsupported audio file");

    // Closing the chooser, or losing the seam, silences a late answer.
    chooseImpulseFile (processor, dialogs.seam, 0);
    // The chooser is closed before its answer arrives, so the answer is ignored.
    dialogs.seam.closeChooser();
    dialogs.answers.back() (folder.getChildFile ("Room.wav"));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);

    DialogSeam::ChooserAnswer late;
    {
        // shortLived is destroyed at the end of this block while its answer callback is still
        // held; calling that callback afterwards loads nothing.
        DialogSeam shortLived;
        shortLived.setChooserHandler ([&late] (const ChooserRequest&, DialogSeam::ChooserAnswer a) { late = std::move (a); });
        chooseImpulseFile (processor, shortLived, 0);
    }
    late (folder.getChildFile ("Room.wav"));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
}

TEST (DialogSeam, PassesRequestsAndAnswersThrough)
{
    DialogSeam seam;
    std::vector<ChooserRequest> requests;
    std::vector<AlertRequest> alerts;
    DialogSeam::ChooserAnswer pending;
    seam.setChooserHandler ([&] (const ChooserRequest& r, DialogSeam::ChooserAnswer a) { requests.push_back (r); pending = std::move (a); });
    seam.setAlertHandler ([&] (const AlertRequest& a) { alerts.push_back (a); });

    // A folder choice, as the export panel asks for one.
    const ChooserRequest folderRequest { "Choose a folder", juce::File ("/tmp"), {},
                                         juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories, true };
    juce::File chosen ("/unset");
    int answersSeen = 0;
    // openChooser hands the request to the handler unchanged, and the handler's callback delivers
    // the chosen file to this callback exactly once.
    seam.openChooser (folderRequest, [&] (const juce::File& f) { chosen = f; ++answersSeen; });

    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0], folderRequest);
    pending (juce::File ("/tmp/exports"));
    EXPECT_EQ (chosen, juce::File ("/tmp/exports"));
    EXPECT_EQ (answersSeen, 1);

    const AlertRequest alert { juce::MessageBoxIconType::WarningIcon, "Hollvane", "Could not load impulse." };
    // showAlert passes the alert to the alert handler as it is.
    seam.showAlert (alert);
    ASSERT_EQ (alerts.size(), 1u);
    EXPECT_EQ (alerts[0], alert);
}
