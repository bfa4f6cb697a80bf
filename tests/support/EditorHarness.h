#pragma once

#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif

#include <memory>
#include <vector>

/** A real processor with the real editor, as a host shows it. */
namespace editing
{
    /** Runs the message loop, so that timers, posted attachment updates and
        repaints happen as they would in a host. */
    inline void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    inline float plain (HollvaneAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    /** Sets what the audio thread would publish as the palm-mute gain reduction. */
    inline void publishGainReduction (HollvaneAudioProcessor& p, float db)
    {
        ProcessorTestAccess::publishGainReduction (p, db);
    }

    /** What the host hears of the parameters, in order: the calls a VST3
        wrapper turns into beginEdit / performEdit / endEdit. */
    class HostLog : private juce::AudioProcessorListener
    {
    public:
        enum class Kind { begin, change, end };

        struct Event
        {
            Kind kind;
            int index;
            float value;
        };

        explicit HostLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
        ~HostLog() override { processor.removeListener (this); }

        std::vector<Event> events;

        int count (Kind kind, int index) const
        {
            int n = 0;

            for (const auto& e : events)
                n += e.kind == kind && e.index == index ? 1 : 0;

            return n;
        }

        /** Whether every change of the parameter came inside a gesture on it,
            and no gesture on it began inside another. */
        bool changesInsideSingleGestures (int index) const
        {
            int depth = 0;

            for (const auto& e : events)
            {
                if (e.index != index)
                    continue;

                if (e.kind == Kind::begin && ++depth > 1)
                    return false;

                if (e.kind == Kind::end && --depth < 0)
                    return false;

                if (e.kind == Kind::change && depth != 1)
                    return false;
            }

            return depth == 0;
        }

    private:
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.push_back ({ Kind::change, index, value });
        }

        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ Kind::begin, index, 0.0f });
        }

        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ({ Kind::end, index, 0.0f });
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
    };

    inline int indexOf (HollvaneAudioProcessor& p, const char* id)
    {
        return p.parameters.getParameter (id)->getParameterIndex();
    }

    /** A processor and its open editor. */
    class EditorTest : public testing::Test
    {
    protected:
        EditorTest() { openEditor(); }

        void openEditor() { editor = std::make_unique<HollvaneAudioProcessorEditor> (processor); }
        void closeEditor() { editor.reset(); }

        void setPlain (const char* id, float value) { harness::setPlain (processor, id, value); }
        float plain (const char* id) { return editing::plain (processor, id); }

        TempFolder commonData;
        HollvaneAudioProcessor processor { commonData.get() };
        std::unique_ptr<HollvaneAudioProcessorEditor> editor;
    };

    /** Mouse input sent through a component's window, as the windowing
        system delivers it, so that JUCE's own mouse handling runs. */
    class PeerMouse
    {
    public:
        explicit PeerMouse (juce::Component& top) : window (top) {}

        void down (juce::Point<float> where, bool right = false)
        {
            buttons = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
            send (where, juce::ModifierKeys (buttons));
        }

        void drag (juce::Point<float> where) { send (where, juce::ModifierKeys (buttons)); }

        void up (juce::Point<float> where)
        {
            send (where, juce::ModifierKeys());
            buttons = 0;
            time += 1000; // the next press is never a double click
        }

        /** Two presses in quick succession at one place. */
        void doubleClick (juce::Point<float> where, bool right = false)
        {
            for (int i = 0; i < 2; ++i)
            {
                buttons = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
                send (where, juce::ModifierKeys (buttons));
                send (where, juce::ModifierKeys());
            }

            buttons = 0;
            time += 1000;
        }

        /** A double click whose second press stays down, for a drag or a
            release to follow. */
        void doublePressHeld (juce::Point<float> where)
        {
            buttons = juce::ModifierKeys::leftButtonModifier;
            send (where, juce::ModifierKeys (buttons));
            send (where, juce::ModifierKeys());
            send (where, juce::ModifierKeys (buttons));
        }

        /** Where a component's centre is, in the window. */
        juce::Point<float> centreOf (const juce::Component& c) const
        {
            return window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        }

    private:
        void send (juce::Point<float> where, juce::ModifierKeys mods)
        {
            auto* peer = window.getPeer();
            ASSERT_NE (peer, nullptr) << "the component is not on screen";
            time += 20;
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, where, mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    time);
        }

        juce::Component& window;
        int buttons = 0;
        juce::int64 time = juce::Time::currentTimeMillis();
    };

    /** Has the X server send a window an event, over an X connection of our
        own. JUCE's event loop wakes only for data arriving on its X
        connection; events that Xlib has already read into its queue (as it
        does while JUCE waits for a paint to complete) wait there until then.
        A window's first expose could so be handled, and painted, in the
        middle of a test; the nudge has it handled now. */
    inline void nudgeWindow (juce::ComponentPeer& peer)
    {
       #if JUCE_LINUX
        struct X11
        {
            using Open = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);
            using ChangeProperty = int (*) (void*, unsigned long, unsigned long, unsigned long, int, int, const unsigned char*, int);
            using Flush = int (*) (void*);
            using Close = int (*) (void*);

            void* library = dlopen ("libX11.so.6", RTLD_LAZY);
            Open open = library != nullptr ? (Open) dlsym (library, "XOpenDisplay") : nullptr;
            InternAtom internAtom = library != nullptr ? (InternAtom) dlsym (library, "XInternAtom") : nullptr;
            ChangeProperty changeProperty = library != nullptr ? (ChangeProperty) dlsym (library, "XChangeProperty") : nullptr;
            Flush sync = library != nullptr ? (Flush) dlsym (library, "XFlush") : nullptr;
            Close close = library != nullptr ? (Close) dlsym (library, "XCloseDisplay") : nullptr;
        };

        static const X11 x11;

        if (x11.open == nullptr || x11.internAtom == nullptr || x11.changeProperty == nullptr || x11.sync == nullptr
            || x11.close == nullptr)
            return;

        if (auto* display = x11.open (nullptr))
        {
            const unsigned char value = 1;
            const auto window = (unsigned long) (juce::pointer_sized_uint) peer.getNativeHandle();
            const auto atom = x11.internAtom (display, "HOLLVANE_TEST_NUDGE", 0);
            x11.changeProperty (display, window, atom, 6 /* XA_CARDINAL */, 8, 0 /* PropModeReplace */, &value, 1);
            x11.sync (display);
            x11.close (display);
        }
       #else
        juce::ignoreUnused (peer);
       #endif
    }

    /** Puts a component on screen in a window of its own while it lives. */
    class OnScreen
    {
    public:
        explicit OnScreen (juce::Component& c) : component (c)
        {
            component.setTopLeftPosition (40, 40);
            component.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            component.setVisible (true);
            pump (150);

            if (auto* peer = component.getPeer())
                nudgeWindow (*peer);

            pump (50);
        }

        ~OnScreen() { component.removeFromDesktop(); }

        OnScreen (const OnScreen&) = delete;
        OnScreen& operator= (const OnScreen&) = delete;

    private:
        juce::Component& component;
    };
}
