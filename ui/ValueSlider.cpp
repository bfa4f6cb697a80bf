#include "ui/ValueSlider.h"

namespace hollvane
{

ValueSlider::ValueSlider() = default;
ValueSlider::~ValueSlider() = default;

void ValueSlider::mouseDown (const juce::MouseEvent& e)
{
    rightPress = e.mods.isRightButtonDown();

    if (! rightPress)
    {
        Slider::mouseDown (e);
        return;
    }

    // JUCE hands mouse events to disabled components too.
    if (isEnabled() && onRightClick != nullptr)
        onRightClick (*this);
}

void ValueSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (! rightPress)
        Slider::mouseDrag (e);
}

void ValueSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! rightPress)
        Slider::mouseUp (e);
}

void ValueSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Comes after the second press's release, so the flag still tells.
    if (! rightPress)
        Slider::mouseDoubleClick (e);
}

} // namespace hollvane
