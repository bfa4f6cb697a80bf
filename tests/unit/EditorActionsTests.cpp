// The editor's cards and dialogs as a user meets them: mouse presses and
// file drops sent through the editor's window, the editor's own chooser and
// alert requests, and what reaches the processor's slots.

#include "support/AudioFiles.h"
#include "support/DesignPositions.h"
#include "support/EditorHarness.h"
#include "support/FreshHome.h"
#include "support/Panels.h"
#include "support/Pixels.h"

using namespace editing;
using namespace hollvane;

namespace
{
    /** The editor's dialogs, answered by the test: chooser requests and their
        answers are kept, alerts recorded; nothing is shown. */
    struct AnsweredDialogs
    {
        explicit AnsweredDialogs (DialogSeam& seam)
        {
            seam.setChooserHandler ([this] (const ChooserRequest& request, DialogSeam::ChooserAnswer answer)
            {
                requests.push_back (request);
                answers.push_back (std::move (answer));
            });
            seam.setAlertHandler ([this] (const AlertRequest& alert) { alerts.push_back (alert); });
        }

        std::vector<ChooserRequest> requests;
        std::vector<DialogSeam::ChooserAnswer> answers;
        std::vector<AlertRequest> alerts;
    };

    /** Counts the repaints a component asks for. */
    struct RepaintCounter : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { ++count; return true; }
        bool invalidate (const juce::Rectangle<int>&) override { ++count; return true; }
        void releaseResources() override {}

        int count = 0;
    };

    class EditorActions : public EditorTest
    {
    protected:
        /** A folder of small real IRs, a text file, and a text file posing as a WAV. */
        juce::File fixtureFolder()
        {
            const auto folder = files.get().getChildFile ("cabs");
            folder.createDirectory();

            // "mid.wav" sorts between the capitals only when case is ignored.
            for (const auto* name : { "IR 1.wav", "IR 2.wav", "IR 10.wav", "Room.wav", "amp.wav", "mid.wav", "X.WAV" })
                audio_files::write (folder.getChildFile (name), audio_files::tones (1, 256, 44100.0), 44100.0);

            folder.getChildFile ("notes.txt").replaceWithText ("not audio");
            return folder;
        }

        juce::String loadedName (int slot) { return juce::File (processor.getSlotInfo (slot).fullPath).getFileName(); }

        juce::MemoryBlock stateBlob()
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            return blob;
        }

        /** Lets the editor's timer show the slots on the cards. */
        void refresh() { pump (80); }

        FreshHome home;
        TempFolder files;
    };

    /** A point of a card, in the editor's window. */
    juce::Point<float> onCard (const IRSlotComponent& card, float x, float y)
    {
        return card.getPosition().toFloat() + juce::Point<float> (x, y);
    }

    /** Files dropped on the editor's window at a point, as the window system
        hands over a drop; the card takes it from the next message. */
    void drop (HollvaneAudioProcessorEditor& editor, const juce::StringArray& paths, juce::Point<float> at)
    {
        juce::ComponentPeer::DragInfo info;
        info.files = paths;
        info.position = at.roundToInt();

        auto* peer = editor.getPeer();
        ASSERT_NE (peer, nullptr);
        peer->handleDragMove (info);
        peer->handleDragDrop (info);
        panels::flushMessages();
    }
} // namespace

//==============================================================================
TEST_F (EditorActions, PressesAndDropsOnTheCardsLoadStepChooseAndClear)
{
    const auto folder = fixtureFolder();
    AnsweredDialogs dialogs (editor->getDialogs());
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);
    auto& cardA = editor->slotCardA;
    auto& cardB = editor->slotCardB;

    const auto press = [&mouse] (juce::Point<float> at, bool right = false)
    {
        mouse.down (at, right);
        mouse.up (at);
        pump (80); // the step loads at once; the card shows it at the next tick
    };

    // A drop on card A loads the file, and the card shows it.
    drop (*editor, { folder.getChildFile ("IR 2.wav").getFullPathName() }, onCard (cardA, 160, 150));
    refresh();
    EXPECT_EQ (loadedName (0), "IR 2.wav");
    EXPECT_EQ (cardA.getSlotInfo().fileName, "IR 2.wav");
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);

    // The arrows step through the folder in natural, case-sensitive order and wrap.
    struct Step { float x; const char* loaded; };
    const Step steps[] = {
        { 300, "IR 10.wav" }, { 300, "Room.wav" }, { 300, "X.WAV" }, { 300, "amp.wav" }, { 300, "mid.wav" }, { 300, "IR 1.wav" },
        { 30, "mid.wav" }, { 30, "amp.wav" }, { 52, "X.WAV" }, { 283, "amp.wav" },
    };

    for (const auto& step : steps)
    {
        press (onCard (cardA, step.x, 290));
        EXPECT_EQ (loadedName (0), step.loaded) << "x " << step.x;
        EXPECT_EQ (cardA.getSlotInfo().fileName, step.loaded) << "x " << step.x;
    }

    EXPECT_TRUE (dialogs.requests.empty());
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);

    // The file name of a loaded card opens the chooser in the slot's folder.
    press (onCard (cardA, 150, 290));
    ASSERT_EQ (dialogs.requests.size(), 1u);
    EXPECT_EQ (dialogs.requests[0].title, "Load cabinet impulse");
    EXPECT_EQ (dialogs.requests[0].initialFileOrFolder, folder);
    EXPECT_EQ (dialogs.requests[0].flags, juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles);
    dialogs.answers[0] (folder.getChildFile ("IR 1.wav"));
    refresh();
    EXPECT_EQ (loadedName (0), "IR 1.wav");
    EXPECT_EQ (cardA.getSlotInfo().fileName, "IR 1.wav");

    // An empty card opens its chooser wherever it is pressed, arrows' places too.
    for (const auto at : { juce::Point<float> (160, 150), { 300, 290 }, { 30, 290 } })
    {
        press (onCard (cardB, at.x, at.y));
        EXPECT_FALSE (processor.getSlotInfo (1).loaded) << at.toString();
    }

    ASSERT_EQ (dialogs.requests.size(), 4u);
    dialogs.answers.back() (folder.getChildFile ("Room.wav"));
    refresh();
    EXPECT_EQ (loadedName (1), "Room.wav");
    EXPECT_EQ (cardB.getSlotInfo().fileName, "Room.wav");

    // A right press clears a loaded card and does nothing to an empty one.
    press (onCard (cardA, 160, 150), true);
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
    EXPECT_FALSE (cardA.getSlotInfo().loaded);
    press (onCard (cardA, 160, 150), true);
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
    EXPECT_EQ (loadedName (1), "Room.wav");
    EXPECT_EQ (dialogs.requests.size(), 4u);
    EXPECT_TRUE (dialogs.alerts.empty());
}

TEST_F (EditorActions, DropsTakeTheFirstImpulseFileAndABadOneAlertsAndChangesNothing)
{
    const auto folder = fixtureFolder();
    AnsweredDialogs dialogs (editor->getDialogs());
    const OnScreen shown (*editor);
    const auto onA = onCard (editor->slotCardA, 160, 150);
    const auto path = [&folder] (const char* name) { return folder.getChildFile (name).getFullPathName(); };

    drop (*editor, { path ("X.WAV") }, onA);
    EXPECT_EQ (loadedName (0), "X.WAV");

    drop (*editor, { path ("IR 1.wav"), path ("IR 2.wav") }, onA);
    EXPECT_EQ (loadedName (0), "IR 1.wav");

    // A list that starts with a file of another kind is refused whole.
    const auto flac = folder.getChildFile ("cab.flac");
    ASSERT_TRUE (flac.replaceWithText ("x"));
    drop (*editor, { flac.getFullPathName(), path ("Room.wav") }, onA);
    EXPECT_EQ (loadedName (0), "IR 1.wav");

    // A drop beside the cards reaches nothing.
    drop (*editor, { path ("Room.wav") }, { 500.0f, 80.0f });
    EXPECT_EQ (loadedName (0), "IR 1.wav");
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);
    EXPECT_TRUE (dialogs.alerts.empty());

    // A text file named .wav: the processor's text in the "Hollvane" alert,
    // and neither the slot nor the state the host would store changes.
    const auto textAsWav = folder.getChildFile ("x.wav");
    ASSERT_TRUE (textAsWav.replaceWithText ("this is no audio file"));
    const auto before = stateBlob();

    drop (*editor, { textAsWav.getFullPathName() }, onA);

    ASSERT_EQ (dialogs.alerts.size(), 1u);
    EXPECT_EQ (dialogs.alerts[0], (AlertRequest { juce::MessageBoxIconType::WarningIcon, "Hollvane", "Unsupported audio file" }));
    EXPECT_EQ (loadedName (0), "IR 1.wav");
    EXPECT_TRUE (stateBlob() == before);
}

TEST_F (EditorActions, OnlyTheNewestChooserAnswersAndNoneAfterTheEditorCloses)
{
    const auto folder = fixtureFolder();
    AnsweredDialogs dialogs (editor->getDialogs());

    // Card A's chooser is replaced by card B's before it answers.
    editor->slotCardA.onClick();
    editor->slotCardB.onClick();
    ASSERT_EQ (dialogs.answers.size(), 2u);
    dialogs.answers[0] (folder.getChildFile ("IR 1.wav"));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
    dialogs.answers[1] (folder.getChildFile ("IR 2.wav"));
    EXPECT_EQ (loadedName (1), "IR 2.wav");

    // EXPORT IR's BROWSE uses the same chooser: it replaces a card's.
    editor->slotCardA.onClick();
    panels::click (editor->exportIrButton);
    panels::click (panels::buttonShowing (editor->exportIrPanel, "BROWSE"));
    ASSERT_EQ (dialogs.requests.size(), 4u);
    EXPECT_EQ (dialogs.requests[3].title, "Choose folder for Hollvane IR");
    dialogs.answers[2] (folder.getChildFile ("IR 1.wav"));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);

    // A chooser still open when the host closes the editor never answers.
    editor->slotCardA.onClick();
    auto late = dialogs.answers.back();
    closeEditor();
    late (folder.getChildFile ("IR 1.wav"));
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
}

TEST_F (EditorActions, IdleTicksHandTheCardsNothingAndALoadReachesTheCardWithinATick)
{
    const auto folder = fixtureFolder();
    juce::String error;
    ASSERT_TRUE (processor.loadIrFile (0, folder.getChildFile ("IR 1.wav"), &error, false)) << error;

    const OnScreen shown (*editor);
    refresh();
    ASSERT_EQ (editor->slotCardA.getSlotInfo().fileName, "IR 1.wav");

    auto counter = std::make_unique<RepaintCounter>();
    auto& repaints = counter->count;
    editor->slotCardA.setCachedComponentImage (counter.release());
    repaints = 0; // taking the image in is a repaint of its own

    pump (300);
    EXPECT_EQ (repaints, 0) << "an idle card is repainted";

    ASSERT_TRUE (processor.loadIrFile (0, folder.getChildFile ("amp.wav"), &error, false)) << error;
    pump (70);
    EXPECT_GE (repaints, 1);
    EXPECT_EQ (editor->slotCardA.getSlotInfo().fileName, "amp.wav");

    editor->slotCardA.setCachedComponentImage (nullptr);
}

TEST_F (EditorActions, SnapshotsOfTheEditorWithALoadedCardInBothSkins)
{
    const auto ir = files.get().getChildFile ("Cab 4x12 V30.wav");
    audio_files::write (ir, harness::decayingIr (4000, 1, 7), 48000.0);
    juce::String error;
    ASSERT_TRUE (processor.loadIrFile (0, ir, &error, false)) << error;
    refresh();

    for (const bool light : { false, true })
    {
        panels::setSkin (*editor, light);
        const juce::String skin (light ? "light" : "dark");
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        pixels::save (image, pixels::snapshotFile ("editor-loaded-card-" + skin));

        // The loaded card's green dot (at the card's 306, 26), and the empty one's grey.
        const auto dotA = design::cardA + design::statusDot, dotB = design::cardB + design::statusDot;
        const auto colourA = image.getPixelAt (dotA.x, dotA.y), colourB = image.getPixelAt (dotB.x, dotB.y);
        EXPECT_TRUE (pixels::near (colourA, juce::Colour (light ? 0xff1d8a3e : 0xff48d26b))) << skin << " " << pixels::hex (colourA);
        EXPECT_TRUE (pixels::near (colourB, juce::Colour (light ? 0xff4f5e69 : 0xff45515e))) << skin << " " << pixels::hex (colourB);
    }

    panels::setSkin (*editor, false);
}
