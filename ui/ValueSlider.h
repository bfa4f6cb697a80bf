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

    /** Called on a right-button press; empty means the press is ignored. */
    std::function<void (ValueSlider&)> onRightClick;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueSlider)
};

} // namespace hollvane
