#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** The exact-value popup. Still empty: its text field, SET and CANCEL come later. */
class ValueEntryPanel : public juce::Component
{
public:
    ValueEntryPanel();
    ~ValueEntryPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntryPanel)
};

} // namespace hollvane
