#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** The skin that themeColour and recolourTree map to: true for the light
    skin. One flag for the whole process, false when the module loads. Each
    editor paints under its own skin (SkinScope, in HollvaneLookAndFeel.h), so
    the flag only says which skin the code running right now draws in. */
inline bool lightThemeActive = false;

/** The accent, the same in both skins. */
inline constexpr juce::uint32 accentArgb = 0xff2793ff;

/** A colour of the dark design palette as the active skin shows it: its
    light counterpart while lightThemeActive is set and the colour is one of
    the palette's, otherwise the colour itself (alpha included). */
juce::Colour themeColour (juce::Colour dark) noexcept;

/** The same for a colour written as its ARGB value. */
inline juce::Colour themeColour (juce::uint32 darkArgb) noexcept { return themeColour (juce::Colour (darkArgb)); }

/** The active skin's colours of a text field and of a text button: what the
    panels give theirs when built, and what recolourTree gives them later. */
void recolourTextEditor (juce::TextEditor& editor);
void recolourTextButton (juce::TextButton& button);

/** Gives every text editor and text button below root (at any depth) the
    active skin's colours, and repaints the tree. */
void recolourTree (juce::Component& root);

} // namespace hollvane
