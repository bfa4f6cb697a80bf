#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** The EXPORT IR overlay. Still empty: its folder choice, file name and save come later. */
class ImportIrPanel : public juce::Component
{
public:
    ImportIrPanel();
    ~ImportIrPanel() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportIrPanel)
};

} // namespace hollvane
