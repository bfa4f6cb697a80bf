#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hollvane
{

/** A slider whose right-button press goes to a callback (the editor opens
    its exact-value popup there) instead of starting a drag. */
class ValueSlider : public juce::Slider
{
public:
    ValueSlider();
    ~ValueSlider() override;

    /** Called on a right-button press on an enabled slider; empty means the
        press is ignored. */
    std::function<void (ValueSlider&)> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

private:
    // Whether the present (or last) press was a right press. The Slider never
    // saw it, so its drag, release and double click must not reach the
    // Slider either: they would act on the state of an earlier left press.
    bool rightPress = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueSlider)
};

} // namespace hollvane
