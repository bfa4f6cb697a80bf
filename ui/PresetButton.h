#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** The one button look of the preset panel: its tabs, target buttons, SAVE,
    CLOSE / CANCEL and every list row. The text is also the component name. */
class PresetButton : public juce::TextButton
{
public:
    explicit PresetButton (const juce::String& buttonText);

    /** The fill for a button state in a skin: toggled or not, then dimmed
        when disabled, else lightened under the mouse and darkened when down. */
    static juce::Colour fillColour (bool toggled, bool enabled, bool highlighted, bool down, bool light) noexcept;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetButton)
};

} // namespace hollvane
