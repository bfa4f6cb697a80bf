/*
 * Drives the editor's IR export panel the way a user would: it opens the panel with the top bar
 * button, types into its two text fields and presses its buttons. It then reads back visibility,
 * field text, status text, painted labels and the files on disk. The fixture builds a fresh home
 * folder, temporary folders, a processor and an editor, in that member order. Some tests first
 * load a generated IR into slot A, so that a save which passed every check would really render a
 * file. Browse requests go through the editor's dialog seam, whose handler keeps the pending
 * answer so a test can reply later, even after the editor is gone.
 */
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/FreshHome.h"
#include "support/Panels.h"
#include "support/Pixels.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "ui/DialogSeam.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>


using namespace hollvane;

namespace
{
    // Sample rate used to prepare the processor and to write the test IR; the exported file's
    // header is expected to carry it too.
    constexpr double rate = 48000.0;

    /** Puts the process's working directory somewhere for a scope. */
    struct WorkingDirectory
    {
        // previous is a member with a default initializer, so it already holds the old directory
        // when this body switches to the new one; the destructor restores it when the scope ends.
        explicit WorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }
        ~WorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

        const juce::File previous = juce::File::getCurrentWorkingDirectory();
    };

    class ImportIrPanelTest : public testing::Test
    {
    protected:
        // Every accessor below reaches the panel through the editor member, so none of them may be
        // called once editor has been reset.
        ImportIrPanel& panel() { return editor->exportIrPanel; }

        /** The top bar's EXPORT IR button. */
        void pressExportIr() { panels::click (editor->exportIrButton); }

        // Picks the fields by position among the panel's text editors: the first is the file name,
        // the second the folder. If the panel gains or reorders text editors, these two helpers
        // and every test using them change meaning.
        juce::TextEditor& nameField() { return *panels::allOfType<juce::TextEditor> (panel()).at (0); }
        juce::TextEditor& folderField() { return *panels::allOfType<juce::TextEditor> (panel()).at (1); }

        // Finds a button by its caption, so captions such as "SAVE IR", "CANCEL" and "BROWSE"
        // double as the handles the tests use.
        juce::TextButton& buttonOf (const juce::String& text) { return panels::buttonShowing (panel(), text); }
        void clickButton (const juce::String& text) { panels::click (buttonOf (text)); }

        /** Types into both fields and presses SAVE IR. */
        void saveAs (const juce::String& name, const juce::String& folder)
        {
            nameField().setText (name);
            folderField().setText (folder);
            clickButton ("SAVE IR");
        }

        // Prepares the processor before loading, writes a short decaying IR to a temporary WAV and
        // loads it into slot 0. ASSERT_TRUE here returns only from this helper, so a failed load
        // reports the processor's error text but the calling test carries on.
        void loadIrIntoSlotA()
        {
            processor.prepareToPlay (rate, 512);
            const auto ir = files.get().getChildFile ("cab.wav");
            audio_files::write (ir, harness::decayingIr (2000, 1, 3), rate);
            juce::String error;
            ASSERT_TRUE (processor.loadIrFile (0, ir, &error, false)) << error;
        }

        // Members are built in declaration order: the processor needs commonData, the editor needs
        // the processor, and darkSkin, declared last, is destroyed first. The editor is held by
        // unique_ptr so the browse test can destroy it while a chooser answer is still pending.
        FreshHome home;
        TempFolder commonData, files, target;
        HollvaneAudioProcessor processor { commonData.get() };
        std::unique_ptr<HollvaneAudioProcessorEditor> editor = std::make_unique<HollvaneAudioProcessorEditor> (processor);
        panels::DarkSkinAfterwards darkSkin;
    };
} // namespace

//==============================================================================
TEST_F (ImportIrPanelTest, OpeningOffersSlotAsFolderElseDocumentsElseHome)
{
    const auto documents = home.get().getChildFile ("Documents");
    const auto folderA = files.get().getChildFile ("cabs A");
    const auto folderB = files.get().getChildFile ("cabs B");
    ASSERT_TRUE (folderA.createDirectory());
    ASSERT_TRUE (folderB.createDirectory());

    // The cases run in order on one fixture, so each setUp adds to what earlier ones left:
    // Documents exists from the second case on, and slot A's folder is set before the last case
    // deletes it.
    struct Case { const char* what; std::function<void()> setUp; juce::File folder; };
    const Case cases[] = {
        { "no Documents folder: home", [] {}, home.get() },
        { "Documents", [&] { ASSERT_TRUE (documents.createDirectory()); }, documents },
        { "slot B's folder is not used", [&] { processor.setLastIrFolder (1, folderB); }, documents },
        { "slot A's folder", [&] { processor.setLastIrFolder (0, folderA); }, folderA },
        { "slot A's folder gone", [&] { ASSERT_TRUE (folderA.deleteRecursively()); }, documents },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // setUp may hold ASSERT_TRUE; a failure there returns only from the lambda, and the
        // expectations below still run for that case.
        c.setUp();

        // Whatever was typed or said before, an opening starts afresh.
        nameField().setText ("old name");
        folderField().setText ("/somewhere/else");
        panel().setStatus ("RENDERING...");
        panel().setVisible (false);

        pressExportIr();

        EXPECT_TRUE (panel().isVisible());
        EXPECT_EQ (nameField().getText(), "Hollvane IR");
        // The highlight spans all 11 characters of "Hollvane IR", so the first keystroke replaces
        // the default name instead of adding to it.
        EXPECT_EQ (nameField().getHighlightedRegion(), juce::Range<int> (0, 11));
        EXPECT_EQ (folderField().getText(), c.folder.getFullPathName());
        EXPECT_TRUE (panel().getStatusText().isEmpty());
        // The four texts are the title, the subtitle and the two field labels; the layout test
        // shows that a fifth, the status line, is painted once a status is set.
        EXPECT_EQ (panel().paintedTexts().size(), 4u); // no status line drawn
    }
}

TEST_F (ImportIrPanelTest, SaveChecksTheNameThenTheFolderThenTheTarget)
{
    // With an IR loaded, any check that let a bad entry through would export.
    loadIrIntoSlotA();

    const auto existing = target.get().getChildFile ("room.wav");
    ASSERT_TRUE (existing.replaceWithText ("not to be touched"));

    // A relative folder must not be taken from the host's working directory.
    TempFolder workingFolder;
    // Music exists only under the working directory, so the case with folder "Music" would pass
    // its check if a relative folder were resolved there; cwd puts the old directory back when the
    // test returns.
    ASSERT_TRUE (workingFolder.get().getChildFile ("Music").createDirectory());
    const WorkingDirectory cwd (workingFolder.get());

    const auto folder = target.get().getFullPathName();

    struct Case { juce::String name, folder, status; };
    // Name ":" fails like a blank name, so characters unfit for a file name are dropped before the
    // emptiness check. The last case shows that the folder is trimmed before its existence check,
    // and that a name already ending in .wav gets no second extension before the existing-file
    // check.
    const Case cases[] = {
        { "  ",   folder, "ENTER FILE NAME" },
        { ":",    folder, "ENTER FILE NAME" },
        { "",     "",     "ENTER FILE NAME" }, // the name is checked first
        { "room", "",     "SAVE FOLDER DOES NOT EXIST" },
        { "cab",  "   ",  "SAVE FOLDER DOES NOT EXIST" },
        { "cab",  "Music", "SAVE FOLDER DOES NOT EXIST" },
        { "cab",  "C:\\Users\\me\\Documents", "SAVE FOLDER DOES NOT EXIST" },
        { "cab",  folder + "/missing", "SAVE FOLDER DOES NOT EXIST" },
        { "room", folder, "FILE ALREADY EXISTS - CHOOSE ANOTHER NAME" },
        { "room.wav", " " + folder + " ", "FILE ALREADY EXISTS - CHOOSE ANOTHER NAME" },
    };

    // The panel is opened once. Every case types over both fields, and each failure leaves the
    // panel open with SAVE IR enabled for the next case.
    pressExportIr();

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("name '" + c.name + "', folder '" + c.folder + "'");
        saveAs (c.name, c.folder);

        EXPECT_EQ (panel().getStatusText(), c.status);
        EXPECT_TRUE (panel().isVisible());
        EXPECT_TRUE (buttonOf ("SAVE IR").isEnabled());
    }

    EXPECT_EQ (existing.loadFileAsString(), "not to be touched");
    // A single child means only room.wav is there: no case rendered into the target folder.
    EXPECT_EQ (target.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    // Neither the Music folder nor the working directory itself may have received a file from the
    // relative-folder cases.
    EXPECT_EQ (workingFolder.get().getChildFile ("Music").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (workingFolder.get().getChildFile ("cab.wav").exists());
}

TEST_F (ImportIrPanelTest, WithBothSlotsEmptyTheRendersOwnTextIsShownUnchanged)
{
    pressExportIr();
    saveAs ("room", target.get().getFullPathName());

    // With no IR in either slot, the name and folder pass their checks and the render's refusal is
    // placed in the status unchanged, in mixed case unlike the panel's own messages. Nothing is
    // written and the typed name stays in its field.
    EXPECT_EQ (panel().getStatusText(), "Load at least one IR before EXPORT IR.");
    EXPECT_TRUE (panel().isVisible());
    EXPECT_TRUE (buttonOf ("SAVE IR").isEnabled());
    EXPECT_EQ (nameField().getText(), "room");
    EXPECT_EQ (target.get().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (ImportIrPanelTest, ANameBecomesAWavFileAndASuccessHidesThePanel)
{
    loadIrIntoSlotA();

    // A euro sign is three bytes of UTF-8: 140 of them pass JUCE's cap of 128
    // characters, but not 255 bytes; 83 and ".wav" are 253.
    const auto euros = [] (int n) { return juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), n); };

    struct Case { juce::String typed, written; };
    // Naming rules shown here: .wav in any case is kept, any other extension is kept with .wav
    // added, ':' is dropped and a leading '~' stays literal. 84 euros would be 252 bytes plus 4,
    // which is 256 and one too many. The 100-euro name ending in ".WAV" is under the character cap
    // but over the byte cap, so it is cut to the same 83 and keeps its own spelling of the
    // extension.
    const Case cases[] = {
        { "room",      "room.wav" },
        { "room.WAV",  "room.WAV" },
        { "my:room",   "myroom.wav" },
        { "room.aiff", "room.aiff.wav" },
        { "~draft",    "~draft.wav" },            // not the home folder
        { euros (140), euros (83) + ".wav" },
        { euros (100) + ".WAV", euros (83) + ".WAV" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed.toStdString());
        pressExportIr();
        saveAs (c.typed, target.get().getFullPathName());

        // A save that renders closes the panel; the steps below reopen it.
        EXPECT_FALSE (panel().isVisible());

        // Built from a path string rather than getChildFile, so the expected name is used exactly
        // as written.
        const juce::File written (target.get().getFullPathName() + "/" + c.written);
        ASSERT_TRUE (written.existsAsFile());

        juce::int64 length = 0;
        // The export is expected to be a 2-channel, 32-bit WAV at the rate the processor was
        // prepared with.
        EXPECT_EQ (audio_files::shapeOf (written, &length), (audio_files::Shape { "WAV file", 2, 32, true, rate }));
        EXPECT_GT (length, 16);

        // Reopened: the default name selected and no status, not "RENDERING...".
        pressExportIr();
        EXPECT_EQ (nameField().getText(), "Hollvane IR");
        EXPECT_EQ (nameField().getHighlightedRegion(), juce::Range<int> (0, 11));
        EXPECT_TRUE (panel().getStatusText().isEmpty());

        // The same name again renders nothing and leaves the file as it is.
        juce::MemoryBlock before, after;
        ASSERT_TRUE (written.loadFileAsData (before));
        // Saving under the same name stops at the existing-file check, so the byte comparison
        // shows that nothing rendered over the file.
        saveAs (c.typed, target.get().getFullPathName());
        EXPECT_EQ (panel().getStatusText(), "FILE ALREADY EXISTS - CHOOSE ANOTHER NAME");
        ASSERT_TRUE (written.loadFileAsData (after));
        EXPECT_EQ (after, before);
        // Hiding the panel here makes the next round's pressExportIr open it from hidden, as a
        // first opening would.
        panel().setVisible (false);
    }
}

TEST_F (ImportIrPanelTest, CancelHidesThePanelAndKeepsItsEntries)
{
    pressExportIr();
    // An empty name sets a status that CANCEL must keep; "/x" need not exist because the name is
    // checked first.
    saveAs ("", "/x");
    ASSERT_EQ (panel().getStatusText(), "ENTER FILE NAME");
    nameField().setText ("kept");

    clickButton ("CANCEL");

    EXPECT_FALSE (panel().isVisible());
    EXPECT_EQ (nameField().getText(), "kept");
    EXPECT_EQ (folderField().getText(), "/x");
    EXPECT_EQ (panel().getStatusText(), "ENTER FILE NAME");
}

//==============================================================================
TEST_F (ImportIrPanelTest, BrowseStartsAtTheTypedFolderOrDocumentsAndTakesOnlyAChosenFolder)
{
    std::vector<ChooserRequest> requests;
    DialogSeam::ChooserAnswer pendingAnswer;

    // The handler does not answer. It stores the answer callback so each case can reply after
    // inspecting the request, and the final reply is made after the editor is destroyed.
    editor->getDialogs().setChooserHandler ([&] (const ChooserRequest& request, DialogSeam::ChooserAnswer answer)
    {
        requests.push_back (request);
        pendingAnswer = std::move (answer);
    });
    // Any alert fails the test, so neither a missing folder nor a file chosen in place of a folder
    // may raise one.
    editor->getDialogs().setAlertHandler ([] (const AlertRequest& alert) { FAIL() << "no alert expected: " << alert.message; });

    const auto documents = home.get().getChildFile ("Documents");
    ASSERT_TRUE (documents.createDirectory());
    const auto chosen = files.get().getChildFile ("chosen");
    ASSERT_TRUE (chosen.createDirectory());
    const auto aFile = files.get().getChildFile ("a file.txt");
    ASSERT_TRUE (aFile.create());

    pressExportIr();
    // Captured at the first opening, before the cases type into the field; with no slot folder
    // set, it is compared with Documents at the end.
    const auto opened = folderField().getText();

    // An empty File is the chooser's answer to a cancel.
    struct Case { const char* what; juce::String typed; juce::File start; juce::File answer; juce::String fieldAfter; bool statusCleared; };
    // The start folder is the typed one when, after trimming blanks, it names an existing folder,
    // and Documents otherwise. Only an answer that is a folder replaces the field and clears the
    // status. A cancel or a chosen file leaves both as they were, padding included.
    const Case cases[] = {
        { "an existing folder", target.get().getFullPathName(), target.get(), chosen, chosen.getFullPathName(), true },
        { "padded with blanks", " " + target.get().getFullPathName() + " ", target.get(), {}, " " + target.get().getFullPathName() + " ", false },
        { "a relative folder", "Music", documents, aFile, "Music", false },
        { "a Windows path", "D:\\IRs", documents, {}, "D:\\IRs", false },
        { "a missing folder", "/no/such/folder", documents, files.get(), files.get().getFullPathName(), true },
        { "an empty field", "", documents, {}, "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        folderField().setText (c.typed);
        // The status is set again each round so that statusCleared can be observed: only a chosen
        // folder empties it.
        panel().setStatus ("SAVE FOLDER DOES NOT EXIST");

        clickButton ("BROWSE");
        ASSERT_FALSE (requests.empty());
        const auto request = requests.back();
        EXPECT_EQ (request, (ChooserRequest { "Choose folder for Hollvane IR", c.start, {},
                                              juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                              true }));

        // The click must reach the chooser handler at once, or no answer would be pending for this
        // case.
        ASSERT_TRUE (pendingAnswer != nullptr);
        pendingAnswer (c.answer);

        EXPECT_EQ (folderField().getText(), c.fieldAfter);
        EXPECT_EQ (panel().getStatusText().isEmpty(), c.statusCleared);
    }

    EXPECT_EQ (opened, documents.getFullPathName());

    // An answer that comes after the editor has gone reaches nothing.
    clickButton ("BROWSE");
    editor.reset();
    // The stored answer is still called after the editor is destroyed; the test requires only that
    // this reaches nothing and does not crash.
    pendingAnswer (chosen);
}

//==============================================================================
TEST_F (ImportIrPanelTest, AtAThousandPixelsTheBoxAndItsPartsSitWhereDesigned)
{
    using R = juce::Rectangle<int>;

    pressExportIr();
    panel().setStatus ("FILE ALREADY EXISTS - CHOOSE ANOTHER NAME");

    // At a 1000-pixel editor the box is centred: (1000 − 380) / 2 = 310 and (1000 − 262) / 2 =
    // 369. The other parts sit at fixed offsets from the box; the name field, for example, is 26
    // to the right and 82 down.
    EXPECT_EQ (panel().getBounds(), R (0, 0, 1000, 1000));
    EXPECT_EQ (panel().boxBounds(), juce::Rectangle<float> (310.0f, 369.0f, 380.0f, 262.0f));
    EXPECT_EQ (nameField().getBounds(), R (336, 451, 328, 28));
    EXPECT_EQ (folderField().getBounds(), R (336, 503, 248, 28));
    EXPECT_EQ (buttonOf ("BROWSE").getBounds(), R (592, 503, 72, 28));
    EXPECT_EQ (buttonOf ("CANCEL").getBounds(), R (336, 589, 96, 26));
    EXPECT_EQ (buttonOf ("SAVE IR").getBounds(), R (568, 589, 96, 26));

    struct Expected { const char* text; R area; float height; };
    // Listed in paint order: title, subtitle, the two labels and, last, the status line, which is
    // why back() below is the status.
    const Expected texts[] = {
        { "EXPORT IR", R (310, 381, 380, 28), 16.0f },
        { "STATIC CHAIN TO WAV  |  PALM MUTE EXCLUDED", R (310, 409, 380, 16), 9.5f },
        { "FILE NAME", R (336, 435, 120, 14), 9.0f },
        { "SAVE TO", R (336, 487, 120, 14), 9.0f },
        { "FILE ALREADY EXISTS - CHOOSE ANOTHER NAME", R (328, 569, 344, 16), 9.0f },
    };

    const auto painted = panel().paintedTexts();
    ASSERT_EQ (painted.size(), std::size (texts));

    for (size_t i = 0; i < painted.size(); ++i)
    {
        EXPECT_EQ (painted[i].text, texts[i].text);
        EXPECT_EQ (painted[i].area, texts[i].area) << texts[i].text;
        EXPECT_EQ (painted[i].fontHeight, texts[i].height) << texts[i].text;
    }

    // The status line has its own colour and is fitted to its area rather than clipped.
    EXPECT_EQ (painted.back().colour, juce::Colour (0xffffa62b));
    EXPECT_TRUE (painted.back().fitted);

    // Any editor size keeps the box centred.
    editor->setSize (701, 701);
    EXPECT_EQ (nameField().getBounds(), R (186, 301, 328, 28));
    EXPECT_EQ (panel().boxBounds(), juce::Rectangle<float> (160.5f, 219.5f, 380.0f, 262.0f));
}

TEST_F (ImportIrPanelTest, SnapshotsInBothSkinsShowTheBoxOverTheDimmedEditor)
{
    // A loaded card beneath the veil.
    loadIrIntoSlotA();
    panels::pump (80);

    for (const bool light : { false, true })
    {
        panels::setSkin (*editor, light);
        const juce::String skin (light ? "light" : "dark");

        // What the editor itself draws at a spot the box leaves free, with
        // the panel of the previous round closed.
        panel().setVisible (false);
        const juce::Point<int> free (20, 900);
        // Sampled with the panel hidden, so this is the editor's own colour with no veil; the
        // pixel at the same spot below must equal it with the veil laid over.
        const auto editorColour = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f).getPixelAt (free.x, free.y);

        pressExportIr();
        folderField().setText ("/home/me/IRs/exports");
        panel().setStatus ("FILE ALREADY EXISTS - CHOOSE ANOTHER NAME");

        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        // Saved only for viewing; the expectations below read the in-memory image.
        pixels::save (image, pixels::snapshotFile ("export-ir-panel-" + skin));

        // The box, inside a field, and the veil over the editor's own drawing.
        EXPECT_TRUE (pixels::near (image.getPixelAt (320, 600), juce::Colour (light ? 0xffeef2f4 : 0xff151c23))) << skin;
        EXPECT_TRUE (pixels::near (image.getPixelAt (650, 455), juce::Colour (light ? 0xffe8edef : 0xff0f151b))) << skin;

        const auto veil = juce::Colour (light ? 0x66c5cdd3 : 0x88090d12);
        EXPECT_TRUE (pixels::near (image.getPixelAt (free.x, free.y), editorColour.overlaidWith (veil)))
            << skin << ": " << image.getPixelAt (free.x, free.y).toDisplayString (true) << " over " << editorColour.toDisplayString (true);
    }
}

TEST_F (ImportIrPanelTest, OnScreenTheNameFieldTakesTheKeyboardFocus)
{
    // Keyboard focus needs a real window, so without a window manager the test is skipped rather
    // than failed.
    if (! panels::windowManagerRunning())
        GTEST_SKIP() << "needs a display with a window manager";

    ASSERT_TRUE (panels::showFocusedOnScreen (*editor));

    pressExportIr();

    EXPECT_TRUE (nameField().hasKeyboardFocus (false));
    EXPECT_EQ (nameField().getHighlightedRegion(), juce::Range<int> (0, 11));

    // Typing replaces the default name.
    nameField().insertTextAtCaret ("cab 4x12");
    EXPECT_EQ (nameField().getText(), "cab 4x12");
}
