// The bundle's own editor, opened by a VST3 host in a real window.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include <unistd.h>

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

    /** Lets the message loop run, so that the window system catches up. */
    void pumpMessages (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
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
        pumpMessages (300);
        EXPECT_TRUE (editor->isShowing());
        EXPECT_NE (window.getPeer(), nullptr);

        window.clearContentComponent();
        editor.reset();
    }

    pumpMessages (50);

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
        explicit HostedWindow (juce::AudioPluginInstance& plugin)
            : editor (plugin.createEditorIfNeeded())
        {
            EXPECT_NE (editor, nullptr);

            if (editor != nullptr)
            {
                editor->setTopLeftPosition (30, 30);
                editor->addToDesktop (juce::ComponentPeer::windowIsTemporary);
                editor->setVisible (true);
                pumpMessages (300);
            }
        }

        // Deleted while still on screen: the host's embedding tears down its
        // own child windows first, which taking the window off screen first
        // would already have destroyed.
        ~HostedWindow()
        {
            editor.reset();
            pumpMessages (50);
        }

        juce::AudioProcessorEditor& get() { return *editor; }

        /** A host resizing the window, as when the user drags its frame. */
        juce::Rectangle<int> ask (int width, int height)
        {
            editor->setSize (width, height);
            pumpMessages (100);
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

    /** Sets a parameter from the host's side, by its text as the plug-in reads it. */
    void hostSets (juce::AudioPluginInstance& plugin, const char* name, const char* text)
    {
        if (auto* p = hosted::findParameter (plugin, name))
            p->setValueNotifyingHost (p->getValueForText (text));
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

    hostSets (*plugin, "IR A Level", "-3");
    hostSets (*plugin, "IR B Level", "0");
    hostSets (*plugin, "IR Volume Link", "1");
    pumpMessages (100);

    hostSets (*plugin, "IR A Level", "-1");
    pumpMessages (200);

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

    hostSets (*plugin, "IR Tilt Link", "1");
    hostSets (*plugin, "IR A Tilt", "1.5");
    hostSets (*plugin, "IR B Tilt", "0");
    pumpMessages (50);

    juce::MemoryBlock saved;
    plugin->getStateInformation (saved);

    HostedWindow window (*plugin);
    hostSets (*plugin, "IR A Tilt", "-2");
    pumpMessages (100);

    plugin->setStateInformation (saved.getData(), (int) saved.getSize());
    pumpMessages (200);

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

    hostSets (*plugin, "IR Volume Link", "1");
    hostSets (*plugin, "IR Tilt Link", "1");
    hostSets (*plugin, "IR A Level", "-7");
    hostSets (*plugin, "IR B Level", "5");
    hostSets (*plugin, "IR A Tilt", "2");
    hostSets (*plugin, "Guitar EQ HP", "130");
    pumpMessages (50);

    const auto before = pluginState (*plugin);
    ASSERT_NE (before, nullptr);

    {
        HostedWindow window (*plugin);
        pumpMessages (200);
    }

    const auto after = pluginState (*plugin);
    ASSERT_NE (after, nullptr);
    EXPECT_EQ (after->toString(), before->toString());
}
