#pragma once

#include "ui/PresetPanel.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class HollvaneAudioProcessor;

namespace hollvane
{

/** The editor's side of the preset panel: it answers the panel's choices
    with the processor's preset operations. A chosen preset loads under the
    output fade: the output is faded to silence, the panel disabled, and the
    load runs on the message thread once the fade is over.

    The editor owns one for its panel and calls showPresetList and
    showSaveMode from its PRESETS and SAVE PRESET buttons. Destroying it with
    a load still waiting drops the load and lets the output fade back in. */
class PresetPanelController
{
public:
    /** Takes over the panel's four function objects. */
    PresetPanelController (HollvaneAudioProcessor& processor, PresetPanel& panel);
    ~PresetPanelController();

    /** PRESETS: both lists read anew, list mode on FACTORY with SLOT A. */
    void showPresetList();

    /** SAVE PRESET: save mode with an empty name. */
    void showSaveMode();

    /** From a row click to the load: the 6 ms fade has long reached silence. */
    static constexpr int loadDelayMs = 30;

    /** Runs a callback once, a number of milliseconds from now, on the
        message thread. */
    using Deferral = std::function<void (int milliseconds, std::function<void()> callback)>;

    /** Replaces how a chosen preset's load is put off (JUCE's
        Timer::callAfterDelay), so that a test can hold the wait open as long
        as it looks and then end it. An empty one puts the timer back. */
    void setDeferral (Deferral deferral);

private:
    using PresetLoad = std::function<bool (HollvaneAudioProcessor&, juce::String* error)>;

    void startDeferredLoad (PresetLoad load, const juce::String& fallbackError);
    void finishDeferredLoad (const PresetLoad& load, const juce::String& fallbackError);
    void savePreset (const juce::String& name);

    HollvaneAudioProcessor& processor;
    juce::Component::SafePointer<PresetPanel> panel;
    bool loadPending = false;
    Deferral deferral;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetPanelController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanelController)
};

} // namespace hollvane
