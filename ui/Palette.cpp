#include "ui/Palette.h"

#include <array>
#include <utility>

namespace hollvane
{

namespace
{
    // The light skin is the dark design palette passed through this table.
    // Exact ARGB matches only: a palette colour at another alpha is no
    // palette colour, and the accent is in neither column.
    constexpr std::array<std::pair<juce::uint32, juce::uint32>, 26> darkToLight {{
        { 0x88090d12, 0x66c5cdd3 },
        { 0xcc090d12, 0x88c5cdd3 },
        { 0xff0d141a, 0xff74818a },
        { 0xff0f151b, 0xffe8edef },
        { 0xff11171d, 0xffdfe4e7 },
        { 0xff131920, 0xffd7dee3 },
        { 0xff141b22, 0xffe5eaed },
        { 0xff151c23, 0xffeef2f4 },
        { 0xff171d24, 0xffeef2f4 },
        { 0xff1d2732, 0xffb0bac1 },
        { 0xff222d37, 0xff8f9ba4 },
        { 0xff27313b, 0xff586772 },
        { 0xff27323d, 0xff75838d },
        { 0xff2a3440, 0xff808d96 },
        { 0xff2c3641, 0xff929ea7 },
        { 0xff303a45, 0xff87949d },
        { 0xff33404d, 0xff9eabb4 },
        { 0xff364552, 0xff66737d },
        { 0xff44515f, 0xff4d5c67 },
        { 0xff45515e, 0xff4f5e69 },
        { 0xff48d26b, 0xff1d8a3e },
        { 0xff52606f, 0xff465560 },
        { 0xff526171, 0xff4a5964 },
        { 0xffaeb9c5, 0xff2d3943 },
        { 0xffd9e1e8, 0xff29343d },
        { 0xffedf2f7, 0xff172029 },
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
