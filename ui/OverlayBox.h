#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace hollvane
{

/** One text an overlay panel draws in its box. */
struct PaintedText
{
    juce::String text;
    juce::Rectangle<int> area;
    juce::Colour colour;
    float fontHeight;
    juce::Justification justification { juce::Justification::centred };
    bool fitted = false;       ///< fitted on one line; otherwise drawn with an ellipsis
    bool overChildren = false; ///< drawn over the panel's child components
};

/** An overlay's box: fixed size, centred in the panel. */
juce::Rectangle<float> overlayBoxBounds (const juce::Component& panel, int width, int height) noexcept;

/** The overlay behind its controls, in the skin active now: the shade over
    the editor and the box with its accent outline. */
void paintOverlayBox (juce::Graphics&, juce::Rectangle<float> box);

/** Draws the texts that go beneath the children (overChildren false) or over them. */
void drawPaintedTexts (juce::Graphics&, const std::vector<PaintedText>&, bool overChildren);

} // namespace hollvane
