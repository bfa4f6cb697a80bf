#pragma once

#include "support/MessageLoop.h"
#include "ui/Palette.h"
#include "ui/PluginEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <stdexcept>
#include <vector>

/** Driving the editor's overlay panels in tests as a user would: clicks and
    keys go through JUCE's own message posting, and the message loop runs
    them (and timers) for a while. */
namespace panels
{
    using support::pump;

    /** Every component of type T below root, at any depth, in child order. */
    template <typename T>
    std::vector<T*> allOfType (juce::Component& root)
    {
        std::vector<T*> found;

        for (auto* child : root.getChildren())
        {
            if (auto* t = dynamic_cast<T*> (child))
                found.push_back (t);

            for (auto* nested : allOfType<T> (*child))
                found.push_back (nested);
        }

        return found;
    }

    /** The button below root that shows this text (null when none does). */
    inline juce::TextButton* button (juce::Component& root, const juce::String& text)
    {
        for (auto* b : allOfType<juce::TextButton> (root))
            if (b->getButtonText() == text)
                return b;

        return nullptr;
    }

    /** The button below root that shows this text; throws when none does. */
    inline juce::TextButton& buttonShowing (juce::Component& root, const juce::String& text)
    {
        if (auto* b = button (root, text))
            return *b;

        throw std::runtime_error (("no button " + text).toStdString());
    }

    /** Runs the message loop until everything posted so far has been
        delivered, and what that posted in turn, for a few rounds. Messages
        are delivered in order, so a marker posted last arrives last. */
    inline void flushMessages (int rounds = 3)
    {
        for (int round = 0; round < rounds; ++round)
        {
            auto delivered = std::make_shared<bool> (false);
            juce::MessageManager::callAsync ([delivered] { *delivered = true; });

            const auto deadline = juce::Time::getMillisecondCounter() + 5000;

            while (! *delivered && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
        }
    }

    /** Clicks a button the way a mouse click ends: from the next message. */
    inline void click (juce::Button& b)
    {
        b.triggerClick();
        flushMessages();
    }

    /** A key pressed in a text field; Return and Escape reach their handlers
        from the next message (and Return's click from the one after). */
    inline void press (juce::TextEditor& field, int keyCode)
    {
        field.keyPressed (juce::KeyPress (keyCode));
        flushMessages();
    }

    /** The editor's skin button, pressed when the editor shows the other skin. */
    inline void setSkin (HollvaneAudioProcessorEditor& editor, bool light)
    {
        if (editor.isLightTheme() != light)
            click (editor.themeButton);
    }

    /** True when a window manager runs on the display: without one, a
        window put on screen under Xvfb is killed by the X server (BadAtom). */
    inline bool windowManagerRunning()
    {
        juce::ChildProcess xprop;

        if (! xprop.start ("xprop -root _NET_SUPPORTING_WM_CHECK"))
            return false;

        return xprop.readAllProcessOutput().contains ("window id #");
    }

    /** Puts a component in a window of its own and waits (at most three
        seconds) until that window has the keyboard focus. */
    inline bool showFocusedOnScreen (juce::Component& c)
    {
        c.setVisible (true);
        c.addToDesktop (0);
        c.toFront (true);

        const auto deadline = juce::Time::getMillisecondCounter() + 3000;

        while (juce::Time::getMillisecondCounter() < deadline)
        {
            if (auto* peer = c.getPeer(); peer != nullptr && peer->isFocused())
                return true;

            pump (10);
            c.toFront (true);
        }

        return false;
    }

    /** Restores the process's dark skin when a test ends. */
    struct DarkSkinAfterwards
    {
        ~DarkSkinAfterwards() { hollvane::lightThemeActive = false; }
    };
} // namespace panels
