#pragma once

#include "support/MessageLoop.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "support/WindowNudge.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

/** A real processor with the real editor, as a host shows it. */
namespace editing
{
    using support::pump;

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
                test_support::nudgeWindow (*peer);

            pump (50);
        }

        ~OnScreen() { component.removeFromDesktop(); }

        OnScreen (const OnScreen&) = delete;
        OnScreen& operator= (const OnScreen&) = delete;

    private:
        juce::Component& component;
    };
}
