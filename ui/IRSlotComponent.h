#pragma once

#include "engine/IrFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace hollvane
{

/** The card of one IR slot. For now it holds what it is told to show; its
    drawing, file choice, drag and drop and folder stepping are still to come. */
class IRSlotComponent : public juce::Component
{
public:
    explicit IRSlotComponent (const juce::String& title);
    ~IRSlotComponent() override;

    std::function<void()> onClick;
    std::function<void()> onClear;
    std::function<void()> onPrevious;
    std::function<void()> onNext;
    std::function<void (const juce::File&)> onFileDropped;

    void setSlotInfo (const IrSlotInfo& info);
    const IrSlotInfo& getSlotInfo() const noexcept { return shown; }
    const juce::String& getTitle() const noexcept { return title; }

private:
    const juce::String title;
    IrSlotInfo shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRSlotComponent)
};

} // namespace hollvane
