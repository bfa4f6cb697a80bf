#include "ui/IRSlotComponent.h"

namespace hollvane
{

IRSlotComponent::IRSlotComponent (const juce::String& titleText)
    : title (titleText)
{
}

IRSlotComponent::~IRSlotComponent() = default;

void IRSlotComponent::setSlotInfo (const IrSlotInfo& info)
{
    shown = info;
    repaint();
}

} // namespace hollvane
