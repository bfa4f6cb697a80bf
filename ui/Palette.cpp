#include "ui/Palette.h"

#include <array>
#include <utility>

namespace hollvane
{

namespace
{
    // The light skin is the dark design palette passed through this table.
    // Exact ARGB matches only: a palette colour at another alpha is no
    // palette colour, and the accent is in neither column. The dark column
    // names the skin's colours, so that one retuned there keeps its light
    // counterpart; the two in plain hex belong to the design palette but
    // nothing draws them today.
    constexpr std::array<std::pair<juce::uint32, juce::uint32>, 26> darkToLight {{
        { skin::overlayShade, 0x66c5cdd3 },
        { 0xcc090d12, 0x88c5cdd3 },
        { skin::recess, 0xff74818a },
        { skin::field, 0xffe8edef },
        { skin::background, 0xffdfe4e7 },
        { skin::box, 0xffd7dee3 },
        { skin::inner, 0xffe5eaed },
        { skin::overlayBox, 0xffeef2f4 },
        { skin::panel, 0xffeef2f4 },
        { skin::groove, 0xffb0bac1 },
        { skin::waveformRule, 0xff8f9ba4 },
        { skin::track, 0xff586772 },
        { skin::waveformEdge, 0xff75838d },
        { skin::linearTrack, 0xff808d96 },
        { skin::meterCellOff, 0xff929ea7 },
        { skin::panelEdge, 0xff87949d },
        { skin::innerEdge, 0xff9eabb4 },
        { skin::presetEdge, 0xff66737d },
        { skin::footerRule, 0xff4d5c67 },
        { skin::emptyDot, 0xff4f5e69 },
        { skin::loadedDot, 0xff1d8a3e },
        { skin::trackTick, 0xff465560 },
        { skin::bandDot, 0xff4a5964 },
        { skin::dim, 0xff2d3943 },
        { 0xffd9e1e8, 0xff29343d },
        { skin::text, 0xff172029 },
    }};

} // namespace

void recolourTextEditor (juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::backgroundColourId, themeColour (skin::field));
    editor.setColour (juce::TextEditor::textColourId, themeColour (skin::text));
    editor.setColour (juce::TextEditor::outlineColourId, themeColour (skin::panelEdge));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (accentArgb));
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colour (skin::selection));

    // JUCE's default for selected text is white, unreadable on the light skin's
    // pale highlight.
    editor.setColour (juce::TextEditor::highlightedTextColourId, themeColour (skin::text));

    // A text editor keeps each run of text in the colour it was typed in;
    // the text colour set above is only for what is typed from now on, and
    // setText with the same text types nothing. Text already in the field
    // takes the skin's colour here.
    editor.applyColourToAllText (themeColour (skin::text), false);
}

void recolourTextButton (juce::TextButton& button)
{
    button.setColour (juce::TextButton::buttonColourId, themeColour (skin::box));
    button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (accentArgb));
    button.setColour (juce::TextButton::textColourOffId, themeColour (skin::text));
    button.setColour (juce::TextButton::textColourOnId, themeColour (skin::text));
}

juce::Colour themeColour (juce::Colour dark) noexcept
{
    if (! lightThemeActive)
        return dark;

    const auto argb = dark.getARGB();

    for (const auto& [from, to] : darkToLight)
        if (from == argb)
            return juce::Colour (to);

    return dark;
}

void recolourTree (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* editor = dynamic_cast<juce::TextEditor*> (child))
            recolourTextEditor (*editor);

        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            recolourTextButton (*button);

        recolourTree (*child);
        child->repaint();
    }

    root.repaint();
}

} // namespace hollvane
