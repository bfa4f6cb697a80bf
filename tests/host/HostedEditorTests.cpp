// The bundle's own editor, opened by a VST3 host in a real window.

#include "host/DesktopInput.h"
#include "host/HostedPlugin.h"
#include "support/AudioFiles.h"
#include "support/DesignPositions.h"
#include "support/MessageLoop.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <unistd.h>

using support::pump;

namespace
{
    /** This process's editor-view log, where the plug-in puts it: the user's
        config folder (HOME is a fresh folder for every test process). */
    juce::File viewLog()
    {
        return juce::File (juce::String::fromUTF8 (std::getenv ("HOME")))
            .getChildFile (".config")
            .getChildFile ("Pennivatorium")
            .getChildFile ("logs")
            .getChildFile ("proxy_" + juce::String ((juce::int64) getpid()) + ".log");
    }

    /** Runs the message loop until every call queued so far has run. */
    void runQueuedCalls()
    {
        const auto done = std::make_shared<bool> (false);
        juce::MessageManager::callAsync ([done] { *done = true; });

        for (int i = 0; i < 1000 && ! *done; ++i)
            pump (1);
    }
} // namespace

TEST (HostedEditor, AttachingAndClosingTheViewInAWindowIsLogged)
{
    const auto log = viewLog();
    const auto earlier = log.loadFileAsString();

    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    {
        juce::DocumentWindow window ("Hollvane", juce::Colours::black, juce::DocumentWindow::closeButton, true);
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);

        window.setContentNonOwned (editor.get(), true);
        window.setVisible (true);
        pump (300);
        EXPECT_TRUE (editor->isShowing());
        EXPECT_NE (window.getPeer(), nullptr);

        window.clearContentComponent();
        editor.reset();
    }

    pump (50);

    // One attach with a real (non-zero) X window, then one removal of a view
    // that still held its content; nothing else.
    const auto written = log.loadFileAsString().substring (earlier.length()).toStdString();
    const std::string stamp = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)";
    const std::regex expected (stamp + R"( \| IPLUGVIEW_DIAG attached parent=0x[1-9a-f][0-9a-f]*\r\n)"
                               + stamp + R"( \| IPLUGVIEW_DIAG removed hasComponent=1\r\n)");
    EXPECT_TRUE (std::regex_match (written, expected)) << log.getFullPathName() << ":\n" << written;
}

namespace
{
    /** The plug-in's editor in a window of the host's, on screen. */
    class HostedWindow
    {
    public:
        explicit HostedWindow (juce::AudioPluginInstance& plugin, juce::Point<int> topLeft = { 30, 30 })
            : editor (plugin.createEditorIfNeeded())
        {
            EXPECT_NE (editor, nullptr);

            if (editor != nullptr)
            {
                editor->setTopLeftPosition (topLeft);
                editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
                editor->setVisible (true);
                pump (300);
            }
        }

        // Deleted while still on screen: the host's embedding tears down its
        // own child windows first, which taking the window off screen first
        // would already have destroyed. Before that, every call the embedding
        // has queued must have run: JUCE 7.0.5's X11 embedding answers a move
        // of the plug-in's window with a queued call to itself that does not
        // check that the embedding still exists.
        ~HostedWindow()
        {
            pump (100);
            runQueuedCalls();
            editor.reset();
            pump (50);
        }

        juce::AudioProcessorEditor& get() { return *editor; }

        /** A host resizing the window, as when the user drags its frame. */
        juce::Rectangle<int> ask (int width, int height)
        {
            editor->setSize (width, height);
            pump (100);
            return editor->getLocalBounds();
        }

    private:
        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

    /** The plug-in's own state XML inside a host's blob. */
    std::unique_ptr<juce::XmlElement> pluginState (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation (blob);

        std::unique_ptr<juce::XmlElement> state;
        hosted::withPluginXml (blob, [&state] (juce::XmlElement& xml) { state = std::make_unique<juce::XmlElement> (xml); });
        return state;
    }

    float storedValue (const juce::XmlElement& state, const char* id)
    {
        for (auto* param : state.getChildWithTagNameIterator ("PARAM"))
            if (param->getStringAttribute ("id") == id)
                return (float) param->getDoubleAttribute ("value");

        ADD_FAILURE() << "no stored " << id;
        return 0.0f;
    }

    /** Sets parameters from the host's side, in order, each by its text as
        the plug-in reads it. */
    void hostSets (juce::AudioPluginInstance& plugin, std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, text] : values)
        {
            if (auto* p = hosted::findParameter (plugin, name))
                p->setValueNotifyingHost (p->getValueForText (text));
            else
                ADD_FAILURE() << "the host finds no parameter " << name;
        }
    }
} // namespace

TEST (HostedEditor, OpensAtItsDesignSizeAndTakesTheHostsResizesWithinItsRules)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    HostedWindow window (*plugin);

    EXPECT_EQ (window.get().getWidth(), 1000);
    EXPECT_EQ (window.get().getHeight(), 1000);

    struct Case { int askedW, askedH, gotW, gotH; };
    const Case cases[] = {
        { 1300, 800, 800, 800 },
        { 400, 400, 700, 700 },
        { 2000, 2000, 1500, 1500 },
        { 1000, 1000, 1000, 1000 },
    };

    for (const auto& c : cases)
    {
        const auto got = window.ask (c.askedW, c.askedH);
        EXPECT_EQ (got.getWidth(), c.gotW) << c.askedW << " x " << c.askedH;
        EXPECT_EQ (got.getHeight(), c.gotH) << c.askedW << " x " << c.askedH;
    }
}

TEST (HostedEditor, WithVolumeLinkOnTheHostHearsOfThePartnerItMoved)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);
    HostedWindow window (*plugin);

    hostSets (*plugin, { { "IR A Level", "-3" }, { "IR B Level", "0" }, { "IR Volume Link", "1" } });
    pump (100);

    hostSets (*plugin, { { "IR A Level", "-1" } });
    pump (200);

    const auto state = pluginState (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_NEAR (storedValue (*state, "levelA"), -1.0f, 1.0e-3f);
    EXPECT_NEAR (storedValue (*state, "levelB"), 2.0f, 1.0e-3f);

    auto* levelB = hosted::findParameter (*plugin, "IR B Level");
    ASSERT_NE (levelB, nullptr);
    EXPECT_NEAR (levelB->getValue(), levelB->getValueForText ("2"), 1.0e-4f)
        << "the host still has " << levelB->getCurrentValueAsText();
}

TEST (HostedEditor, AStateWithTiltLinkOnRestoresBothTiltsExactly)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    hostSets (*plugin, { { "IR Tilt Link", "1" }, { "IR A Tilt", "1.5" }, { "IR B Tilt", "0" } });
    pump (50);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    HostedWindow window (*plugin);
    hostSets (*plugin, { { "IR A Tilt", "-2" } });
    pump (100);

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    pump (200);

    const auto state = pluginState (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_EQ (storedValue (*state, "tiltA"), 1.5f);
    EXPECT_EQ (storedValue (*state, "tiltB"), 0.0f);
    EXPECT_EQ (storedValue (*state, "tiltLink"), 1.0f);
}

TEST (HostedEditor, OpeningAndClosingTheEditorChangesNothingInTheState)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    hostSets (*plugin, { { "IR Volume Link", "1" }, { "IR Tilt Link", "1" }, { "IR A Level", "-7" },
                         { "IR B Level", "5" }, { "IR A Tilt", "2" }, { "Guitar EQ HP", "130" } });
    pump (50);

    const auto before = pluginState (*plugin);
    ASSERT_NE (before, nullptr);

    {
        HostedWindow window (*plugin);
        pump (200);
    }

    const auto after = pluginState (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->toString(), before->toString());
}

//==============================================================================
// The user's own ways into the bundle's editor: pointer presses, typed keys
// and file drops sent through the X server to the plug-in's window, and what
// the host then stores.

namespace
{
    /** The plug-in's editor on screen, reached through the desktop. */
    class DesktopEditor
    {
    public:
        explicit DesktopEditor (juce::AudioPluginInstance& p) : plugin (p), window (p, clearOfDialogs())
        {
            view = desk.isReady() ? desk.dropTargetBelow (desktop::Session::windowOf (window.get())) : 0;
        }

        bool isReady() const { return desk.isReady() && view != 0; }

        /** A point of the editor (its own pixels) on the screen. */
        juce::Point<int> at (int x, int y) { return desk.onScreen (view, { x, y }); }

        void click (int x, int y, int button = 1)
        {
            // The pointer arrives first, as a hand moves it there.
            desk.moveTo (view, { x, y });
            pump (40);
            desk.click (view, { x, y }, button);
            pump (120); // the action, then the editor's next timer tick
        }

        /** Keys typed into the editor. */
        void type (const juce::String& text) { desk.type (view, text); }

        bool drop (const juce::File& file, int x, int y)
        {
            const bool done = desk.dropFiles (view, at (x, y), { file.getFullPathName() }, [] { pump (5); });
            pump (120);
            return done;
        }

        /** The stored path of an IR slot, once it is as expected or after ten
            seconds (a load on a busy machine takes its time). */
        juce::String storedPathOnceItIs (const char* slot, const juce::String& expected)
        {
            juce::String stored;
            const auto deadline = juce::Time::getMillisecondCounter() + 10000;

            do
            {
                const auto state = pluginState (plugin);
                stored = state != nullptr ? state->getStringAttribute (slot) : juce::String ("<no state>");
            }
            while (stored != expected && juce::Time::getMillisecondCounter() < deadline && (pump (20), true));

            return stored;
        }

        /** What the editor shows on screen now, saved as a PNG artefact. */
        void saveScreenshot (const juce::String& name) { desk.saveScreenshot (view, name); }

        desktop::Session desk;

    private:
        /** Where the host's window goes: at the right-hand edge of the
            screen. The plug-in's dialogs open near the middle of the screen
            or at its top left, clear of it, so that what the test reads off
            the screen is the dialog's own. */
        static juce::Point<int> clearOfDialogs()
        {
            const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
            return screen != nullptr ? juce::Point<int> (screen->totalArea.getRight() - 1030, 30) : juce::Point<int> (30, 30);
        }

        juce::AudioPluginInstance& plugin;
        HostedWindow window;
        desktop::WindowId view = 0;
    };

    /** The bundle with its editor on screen, reached through the desktop. */
    class HostedEditorInput : public testing::Test
    {
    protected:
        void SetUp() override
        {
            plugin = hosted::load();
            ASSERT_NE (plugin, nullptr);
            editor = std::make_unique<DesktopEditor> (*plugin);

            if (! editor->isReady())
                GTEST_SKIP() << "needs an X display and the plug-in's view";
        }

        /** Small real IRs in the test's folder. */
        void writeImpulses (std::initializer_list<const char*> names)
        {
            folder.createDirectory();

            for (const auto* name : names)
                audio_files::write (folder.getChildFile (name), audio_files::tones (1, 512, 44100.0), 44100.0);
        }

        juce::String path (const char* name) const { return folder.getChildFile (name).getFullPathName(); }

        TempFolder files;
        const juce::File folder = files.get().getChildFile ("cabs");
        std::unique_ptr<juce::AudioPluginInstance> plugin;
        std::unique_ptr<DesktopEditor> editor;
    };

    // Where the parts of the editor are at its design size (1000 x 1000).
    constexpr int cardAX = design::cardA.x, cardBX = design::cardB.x, cardY = design::cardA.y;
    constexpr int arrowRowY = design::arrowRowY;
    constexpr int inCardX = design::inCard.x, inCardY = design::inCard.y;
} // namespace

TEST_F (HostedEditorInput, DropsStepsAndARightClickChangeTheStoredIrPathsAsAUserExpects)
{
    writeImpulses ({ "IR 1.wav", "IR 2.wav", "IR 10.wav", "Room.wav" });

    // A file dropped on card A.
    ASSERT_TRUE (editor->drop (folder.getChildFile ("IR 2.wav"), cardAX + inCardX, cardY + inCardY));
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", path ("IR 2.wav")), path ("IR 2.wav"));
    EXPECT_EQ (editor->storedPathOnceItIs ("irB", ""), "");

    // The arrows of card A, in natural order with wrap-around.
    struct Step { int x; const char* file; };
    const Step steps[] = { { 300, "IR 10.wav" }, { 300, "Room.wav" }, { 300, "IR 1.wav" }, { 30, "Room.wav" }, { 30, "IR 10.wav" } };

    for (const auto& step : steps)
    {
        editor->click (cardAX + step.x, arrowRowY);
        EXPECT_EQ (editor->storedPathOnceItIs ("irA", path (step.file)), path (step.file)) << "x " << step.x;
    }

    // A drop on card B, then a right click that empties it.
    ASSERT_TRUE (editor->drop (folder.getChildFile ("IR 1.wav"), cardBX + inCardX, cardY + inCardY));
    EXPECT_EQ (editor->storedPathOnceItIs ("irB", path ("IR 1.wav")), path ("IR 1.wav"));
    editor->click (cardBX + inCardX, cardY + inCardY, 3);
    EXPECT_EQ (editor->storedPathOnceItIs ("irB", ""), "");
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", path ("IR 10.wav")), path ("IR 10.wav"));
    editor->saveScreenshot ("hosted-editor-card-a-loaded");
}

TEST_F (HostedEditorInput, TheBundlesChooserLoadsAFileTypedIntoItAndCancelLoadsNothing)
{
    // With neither zenity nor kdialog installed the bundle shows JUCE's own
    // dialog, whose parts sit where JUCE lays them out.
    if (juce::File ("/usr/bin/zenity").exists() || juce::File ("/usr/bin/kdialog").exists())
        GTEST_SKIP() << "the bundle would show a desktop dialog of another program";

    writeImpulses ({ "Room.wav", "amp.wav" });

    ASSERT_TRUE (editor->drop (folder.getChildFile ("Room.wav"), cardAX + inCardX, cardY + inCardY));
    ASSERT_EQ (editor->storedPathOnceItIs ("irA", path ("Room.wav")), path ("Room.wav"));

    /** The chooser's window once it is (or is no longer) on screen, waiting at most six seconds. */
    const auto chooserWindow = [this] (bool shown)
    {
        desktop::WindowId window = editor->desk.windowNamed ("Load cabinet impulse");

        for (int i = 0; i < 300 && (window != 0) != shown; ++i)
        {
            pump (20);
            window = editor->desk.windowNamed ("Load cabinet impulse");
        }

        pump (200);
        return window;
    };

    // Clicking the loaded card's file name opens the chooser; Cancel changes nothing.
    editor->click (cardAX + 150, arrowRowY);
    auto chooser = chooserWindow (true);
    ASSERT_NE (chooser, 0u) << "no chooser window";
    editor->desk.saveScreenshot (chooser, "hosted-chooser");

    // JUCE's dialog: Cancel and Open at its foot, the file-name field above
    // them. The dialog is clicked and typed into as a user's hand does it,
    // through the server, so that the window manager gives it the focus.
    const auto at = [this, &chooser] (juce::Point<int> fromBottomRight)
    {
        const auto bounds = editor->desk.boundsOf (chooser);
        return bounds.getBottomRight() - fromBottomRight;
    };
    const juce::Point<int> cancel (147, 24), fileName (40, 63);

    editor->desk.clickOnScreen (at (cancel));
    EXPECT_EQ (chooserWindow (false), 0u);
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", path ("Room.wav")), path ("Room.wav"));
    EXPECT_EQ (editor->storedPathOnceItIs ("irB", ""), "");

    // The empty card B opens it too; a path typed in and Return twice loads it.
    editor->click (cardBX + inCardX, cardY + inCardY);
    chooser = chooserWindow (true);
    ASSERT_NE (chooser, 0u) << "no chooser window";
    editor->desk.clickOnScreen (at (fileName));
    pump (100);
    editor->desk.typeOnKeyboard (path ("amp.wav"));
    pump (200);
    editor->desk.pressKeyOnKeyboard ("Return");
    pump (200);
    editor->desk.pressKeyOnKeyboard ("Return");

    EXPECT_EQ (chooserWindow (false), 0u);
    EXPECT_EQ (editor->storedPathOnceItIs ("irB", path ("amp.wav")), path ("amp.wav"));
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", path ("Room.wav")), path ("Room.wav"));
}

TEST_F (HostedEditorInput, FactoryPresetsChosenInTheEditorShowUpInTheStoredState)
{
    // The preset box at this size: 360 x 470 at (320, 265); the rows 35 apart from y 401.
    // Factory IRs are written out to the user's "FactoryIRCache" and load from there.
    const auto factory = [] (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
            .getChildFile ("Ondrel/Hollvane/FactoryIRCache").getChildFile (name).getFullPathName();
    };
    constexpr int presetsX = design::presetsButton.x, presetsY = design::presetsButton.y;
    constexpr int slotBX = design::presetSlotB.x, slotBY = design::presetSlotB.y;
    constexpr int rowX = design::presetFirstRow.x, firstRowY = design::presetFirstRow.y, rowPitch = design::presetRowPitch;

    // BLACK, the fifth row, into slot B.
    editor->click (presetsX, presetsY);
    editor->click (slotBX, slotBY);
    editor->saveScreenshot ("hosted-editor-preset-list");
    editor->click (rowX, firstRowY + 4 * rowPitch);

    EXPECT_EQ (editor->storedPathOnceItIs ("irB", factory ("BLACK.wav")), factory ("BLACK.wav"));
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", ""), "");

    const auto state = pluginState (*plugin);
    ASSERT_NE (state, nullptr);
    EXPECT_NEAR (storedValue (*state, "refine"), 1.66f, 1.0e-3f);
    EXPECT_EQ (storedValue (*state, "blend"), 1.0f);

    // The panel closed after the load: PRESETS opens it afresh, on SLOT A.
    pump (100);
    editor->click (presetsX, presetsY);
    editor->click (rowX, firstRowY);
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", factory ("AQUA.wav")), factory ("AQUA.wav"));
}

TEST_F (HostedEditorInput, ExportIrFromTheEditorWritesTheFileAUserExpects)
{
    writeImpulses ({ "Cab.wav" });
    plugin->prepareToPlay (48000.0, 512); // the render runs at the processor's current rate

    ASSERT_TRUE (editor->drop (folder.getChildFile ("Cab.wav"), cardAX + inCardX, cardY + inCardY));
    ASSERT_EQ (editor->storedPathOnceItIs ("irA", path ("Cab.wav")), path ("Cab.wav"));

    // The EXPORT IR box at this size: 380 x 262 at (310, 369).
    constexpr int exportX = design::exportIrButton.x, exportY = design::exportIrButton.y;
    constexpr int saveX = design::exportSave.x, cancelX = design::exportCancel.x, buttonsY = design::exportSave.y;

    // Opened on slot A's folder with the name "Hollvane IR": SAVE IR writes it there.
    editor->click (exportX, exportY);
    editor->saveScreenshot ("hosted-editor-export-ir");
    editor->click (saveX, buttonsY);

    /** Whether a file is there, once it is or after nine seconds. */
    const auto appears = [] (const juce::File& file)
    {
        for (int i = 0; i < 300 && ! file.existsAsFile(); ++i)
            pump (30);

        return file.existsAsFile();
    };

    const auto written = folder.getChildFile ("Hollvane IR.wav");
    ASSERT_TRUE (appears (written));

    // Stereo 32-bit float at the rate the host prepared the plug-in with.
    juce::int64 length = 0;
    EXPECT_EQ (audio_files::shapeOf (written, &length), (audio_files::Shape { "WAV file", 2, 32, true, 48000.0 }));
    EXPECT_GT (length, 16);

    // The same again finds the file there and writes nothing; CANCEL closes.
    juce::MemoryBlock before, after;
    ASSERT_TRUE (written.loadFileAsData (before));
    editor->click (exportX, exportY);
    editor->click (saveX, buttonsY);
    editor->click (cancelX, buttonsY);
    ASSERT_TRUE (written.loadFileAsData (after));
    EXPECT_TRUE (after == before);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);

    // The name field has the keyboard focus with its text selected: typing
    // replaces it, and a name is made legal before it is written.
    editor->click (exportX, exportY);
    editor->type ("my:room");
    pump (100);
    editor->click (saveX, buttonsY);
    EXPECT_TRUE (appears (folder.getChildFile ("myroom.wav")));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 3);

    // The panel is gone, and an export is an IR like any other: card A's ">"
    // steps from Cab.wav to the first of them.
    editor->click (cardAX + 300, arrowRowY);
    EXPECT_EQ (editor->storedPathOnceItIs ("irA", written.getFullPathName()), written.getFullPathName());

    plugin->releaseResources();
}
