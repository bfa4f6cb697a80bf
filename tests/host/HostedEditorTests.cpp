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
