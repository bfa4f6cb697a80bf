/*
 * Paints one preset row as a button: a rounded fill chosen by fillColour from the toggle, enabled,
 * hover and press states, an accent outline while toggled, and the button's text in bold on the
 * left. Its colours come from the dark preset constants or their light counterparts, picked
 * directly rather than through themeColour.
 */
#include "ui/PresetButton.h"

#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/Palette.h"

namespace hollvane
{

namespace
{
    // The preset rows have their own light colours, so the skin picks between the two constants
    // instead of going through the dark-to-light table.
    juce::Colour skinned (bool light, juce::uint32 dark, juce::uint32 lightArgb)
    {
        return juce::Colour (light ? lightArgb : dark);
    }
} // namespace

PresetButton::PresetButton (const juce::String& buttonText)
    : juce::TextButton (buttonText)
{
}

juce::Colour PresetButton::fillColour (bool toggled, bool enabled, bool highlighted, bool down, bool light) noexcept
{
    const auto fill = toggled ? skinned (light, skin::presetRowOn, skin::lightPresetRowOn)
                              : skinned (light, skin::presetRow, skin::lightPresetRow);

    // In the light skin a disabled row has one fixed fill, whether toggled or not.
    if (! enabled)
        return light ? juce::Colour (skin::lightPresetRowDisabled) : fill.darker (0.12f);

    auto shade = fill;

    if (highlighted)
        shade = shade.brighter (light ? 0.025f : 0.08f);

    if (down)
        shade = shade.darker (light ? 0.04f : 0.08f);

    return shade;
}

void PresetButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The scope comes first so that lightThemeActive, read next, names this button's skin.
    const SkinScope skinInUse (*this);
    const bool light = lightThemeActive;
    const bool toggled = getToggleState();
    const bool enabled = isEnabled(); // false too when a parent is disabled

    // The half-pixel inset keeps the outline inside the bounds; std::max stops a zero-sized button
    // from giving a negative size.
    const auto r = juce::Rectangle<float> (0.5f, 0.5f,
                                           (float) std::max (0, getWidth() - 1),
                                           (float) std::max (0, getHeight() - 1));

    g.setColour (fillColour (toggled, enabled, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown, light));
    g.fillRoundedRectangle (r, 6.0f);

    if (toggled)
        g.setColour (juce::Colour (accentArgb));
    else
        g.setColour (skinned (light, skin::presetEdge, skin::lightPresetEdge));

    g.drawRoundedRectangle (r, 6.0f, toggled ? 1.4f : 1.0f);

    g.setColour (enabled ? skinned (light, skin::text, skin::lightPresetText)
                         : skinned (light, skin::dimFaded, skin::lightPresetTextFaded));
    g.setFont (boldFont (12.5f));
    g.drawFittedText (getButtonText(),
                      juce::Rectangle<int> (10, 2, std::max (0, getWidth() - 20), std::max (0, getHeight() - 4)),
                      juce::Justification::centredLeft, 1);
}

} // namespace hollvane
