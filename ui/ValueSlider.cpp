#include "ui/ValueSlider.h"

namespace hollvane
{

ValueSlider::ValueSlider() = default;
ValueSlider::~ValueSlider() = default;

void ValueSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
    {
        Slider::mouseDown (e);
        return;
    }

    if (onRightClick != nullptr)
        onRightClick (*this);
}

} // namespace hollvane
