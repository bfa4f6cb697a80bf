// The exact-value popup as the editor uses it: opened by a right press on a
// slider (or on a guitar-EQ node), placed beside it, and applied to the slider
// inside one host gesture.

#include "ui/PluginEditor.h"

namespace
{
    constexpr int popupWidth = 220, popupHeight = 118, edgeMargin = 8;

    // Between the popup and the slider below or above it, and the cursor.
    constexpr int sliderGap = 6, cursorGap = 8;

    /** A popup's top-left corner moved, where needed, to keep the popup
        edgeMargin inside a window of the given size (the top-left wins in a
        window too small for it). */
    juce::Point<int> keepInside (juce::Point<int> topLeft, int width, int height)
    {
        return { juce::jlimit (edgeMargin, std::max (width - popupWidth - edgeMargin, edgeMargin), topLeft.x),
                 juce::jlimit (edgeMargin, std::max (height - popupHeight - edgeMargin, edgeMargin), topLeft.y) };
    }
} // namespace

void HollvaneAudioProcessorEditor::showValueEntryAt (ValueSlider& slider, juce::Point<int> topLeft)
{
    valueEntryTarget = &slider;
    valueEntryPanel.setBounds (topLeft.x, topLeft.y, popupWidth, popupHeight);

    // The popup speaks the units of the slider's readout.
    const auto readout = controlOf (slider).readout;
    valueEntryPanel.showValueEntryFor (slider, readout.scale, readout.offset, readout.decimals);

    valueEntryPanel.setVisible (true);
    valueEntryPanel.toFront (true);
}

void HollvaneAudioProcessorEditor::openValueEntry (ValueSlider& slider)
{
    const auto area = getLocalArea (&slider, slider.getLocalBounds());

    const bool fitsBelow = area.getBottom() + sliderGap + popupHeight <= getHeight() - edgeMargin;
    const int y = fitsBelow ? area.getBottom() + sliderGap : area.getY() - sliderGap - popupHeight;
    const int x = area.getX() + area.getWidth() / 2 - popupWidth / 2;

    showValueEntryAt (slider, keepInside ({ x, y }, getWidth(), getHeight()));
}

juce::Point<int> HollvaneAudioProcessorEditor::popupBesideCursor (juce::Point<int> mouse, int width, int height)
{
    const int above = mouse.y - cursorGap - popupHeight;
    const int y = above >= edgeMargin ? above : mouse.y + cursorGap;

    return keepInside ({ mouse.x - popupWidth / 2, y }, width, height);
}

void HollvaneAudioProcessorEditor::applyValueEntry (double value)
{
    // One gesture around the change, so that the host records the edit.
    if (valueEntryTarget != nullptr)
        moveInOwnGesture (*valueEntryTarget, value);

    valueEntryTarget = nullptr;
    valueEntryPanel.setVisible (false);
}

void HollvaneAudioProcessorEditor::closeValueEntry()
{
    valueEntryTarget = nullptr;
    valueEntryPanel.setVisible (false);
}
