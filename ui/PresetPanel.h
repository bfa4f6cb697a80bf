#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** The preset overlay. Still empty: its lists, loading and saving come later. */
class PresetPanel : public juce::Component
{
public:
    PresetPanel();
    ~PresetPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};

} // namespace hollvane
