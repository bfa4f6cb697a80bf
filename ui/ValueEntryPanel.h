#pragma once

#include "ui/EditorPaint.h"
#include "ui/TextField.h"
#include "ui/ValueSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace hollvane
{

/** The "EXACT VALUE" popup: a text field with SET and CANCEL, laid over the
    editor next to a slider. The user types in the units the editor shows
    (percent for the blend, kHz for the low-pass, a band count for the harsh
    bands); SET or Return hands the value, converted back, clamped and
    snapped, to onValueEntered. */
class ValueEntryPanel : public juce::Component
{
public:
    ValueEntryPanel();
    ~ValueEntryPanel() override;

    /** Receives the value to apply, in the slider's own units. */
    std::function<void (double)> onValueEntered;

    /** Asked to close the popup without applying anything. */
    std::function<void()> onDismiss;

    TextField valueEditor;
    juce::TextButton setButton { "SET" };
    juce::TextButton cancelButton { "CANCEL" };

    /** Fills the popup for a slider: its range and step, how its values are
        shown (shown = value x displayScale + displayOffset, with up to
        `decimals` places), and its current value, selected for typing over. */
    void showValueEntryFor (ValueSlider& slider, double displayScale, double displayOffset, int decimals);

    /** A value of the slider as the popup shows it. */
    juce::String formatEntryValue (double value) const;

    /** Reads the typed text and passes its value on; an empty text does nothing. */
    void commitEntry();

    /** The line under the title: the slider's minimum and maximum as shown. */
    const juce::String& getRangeText() const noexcept { return rangeText; }

    /** What paint draws, in the popup's own pixels. */
    std::vector<PaintItem> paintItems() const;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::String rangeText;
    double minimumValue = 0.0;
    double maximumValue = 1.0;
    double interval = 0.0;
    double displayScale = 1.0;
    double displayOffset = 0.0;
    int decimals = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueEntryPanel)
};

} // namespace hollvane
