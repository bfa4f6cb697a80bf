// The exact-value popup as the editor uses it: opened by a right press on a
// slider (or on a guitar-EQ node), placed beside it, and applied to the slider
// inside one host gesture.

#include "ui/PluginEditor.h"

namespace
{
    constexpr int popupWidth = 220, popupHeight = 118, edgeMargin = 8;
} // namespace

HollvaneAudioProcessorEditor::EntryDisplay HollvaneAudioProcessorEditor::entryDisplayFor (const ValueSlider& slider) const
{
    // Each slider's popup speaks the units its readout does.
    if (&slider == &blendSlider)                                  return { 100.0, 0.0, 0 };
    if (&slider == &guitarEqHpSlider)                             return { 1.0, 0.0, 0 };
    if (&slider == &guitarEqLpSlider)                             return { 0.001, 0.0, 1 };
    if (&slider == &harshFrequencySlider)                         return { 0.001, 0.0, 1 };
    if (&slider == &bandsSlider)                                  return { 1.0, 1.0, 0 };
    if (&slider == &monoMakerSlider || &slider == &widthSlider)   return { 1.0, 0.0, 0 };
    return { 1.0, 0.0, 1 };
}

void HollvaneAudioProcessorEditor::showValueEntryAt (ValueSlider& slider, juce::Point<int> topLeft)
{
    valueEntryTarget = &slider;
    valueEntryPanel.setBounds (topLeft.x, topLeft.y, popupWidth, popupHeight);

    const auto display = entryDisplayFor (slider);
    valueEntryPanel.showValueEntryFor (slider, display.scale, display.offset, display.decimals);

    valueEntryPanel.setVisible (true);
    valueEntryPanel.toFront (true);
}

void HollvaneAudioProcessorEditor::openValueEntry (ValueSlider& slider)
{
    const auto area = getLocalArea (&slider, slider.getLocalBounds());
    const int width = getWidth(), height = getHeight();

    int y = area.getBottom() + 124 <= height - edgeMargin ? area.getBottom() + 6 : area.getY() - 124;
    y = y < edgeMargin ? edgeMargin : std::min (y, std::max (height - 126, edgeMargin));

    int x = area.getX() + area.getWidth() / 2 - popupWidth / 2;
    x = x < edgeMargin ? edgeMargin : std::min (x, std::max (width - 228, edgeMargin));

    showValueEntryAt (slider, { x, y });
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
