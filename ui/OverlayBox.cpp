// The overlays (EXPORT IR, the presets) dim the editor and show one box; both
// draw it, and their texts, here.

#include "ui/OverlayBox.h"

#include "ui/Fonts.h"
#include "ui/Palette.h"

namespace hollvane
{

juce::Rectangle<float> overlayBoxBounds (const juce::Component& panel, int width, int height) noexcept
{
    // Kept in floats so an odd difference centres on a half pixel: a panel 801 wide with a box 380
    // wide puts the box at x 210.5.
    return { (float) (panel.getWidth() - width) * 0.5f, (float) (panel.getHeight() - height) * 0.5f,
             (float) width, (float) height };
}

void paintOverlayBox (juce::Graphics& g, juce::Rectangle<float> box)
{
    // The shade covers the whole panel first, so the box is drawn over it undimmed.
    g.fillAll (themeColour (skin::overlayShade));

    g.setColour (themeColour (skin::overlayBox));
    g.fillRoundedRectangle (box, 10.0f);
    g.setColour (juce::Colour (skin::overlayEdge));
    g.drawRoundedRectangle (box, 10.0f, 1.3f);
}

void drawPaintedTexts (juce::Graphics& g, const std::vector<PaintedText>& texts, bool overChildren)
{
    for (const auto& t : texts)
    {
        // Each call draws one layer only, so a panel calls this once beneath its children and once
        // over them.
        if (t.overChildren != overChildren)
            continue;

        g.setColour (t.colour);
        g.setFont (boldFont (t.fontHeight));

        if (t.fitted)
            g.drawFittedText (t.text, t.area, t.justification, 1);
        else
            g.drawText (t.text, t.area, t.justification, true);
    }
}

} // namespace hollvane
