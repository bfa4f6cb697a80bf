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

/** The dark skin's colours by what they paint; themeColour gives each its
    light counterpart. A few controls draw the light skin apart: their light
    colours follow. */
namespace skin
{
    inline constexpr juce::uint32 background             = 0xff11171d;  // the window behind everything
    inline constexpr juce::uint32 panel                  = 0xff171d24;  // the large panels
    inline constexpr juce::uint32 panelEdge              = 0xff303a45;  // their outlines, the cards' and the knobs' outline
    inline constexpr juce::uint32 inner                  = 0xff141b22;  // the panels inside a panel
    inline constexpr juce::uint32 innerEdge              = 0xff33404d;  // their outlines and rules
    inline constexpr juce::uint32 box                    = 0xff131920;  // readout boxes, buttons, the cards
    inline constexpr juce::uint32 field                  = 0xff0f151b;  // text fields, the waveform box, the EQ thumbs
    inline constexpr juce::uint32 footerRule             = 0xff44515f;  // the rule above the footer
    inline constexpr juce::uint32 text                   = 0xffedf2f7;  // text
    inline constexpr juce::uint32 dim                    = 0xffaeb9c5;  // captions and secondary text
    inline constexpr juce::uint32 dimFaded               = 0xb8aeb9c5;  // a disabled preset's text
    inline constexpr juce::uint32 warning                = 0xffffa62b;  // a panel's failure line
    inline constexpr juce::uint32 overlayShade           = 0x88090d12;  // the shade over the editor behind an overlay
    inline constexpr juce::uint32 overlayBox             = 0xff151c23;  // an overlay's box and its scroll bar
    inline constexpr juce::uint32 overlayEdge            = 0xf22793ff;  // an overlay's outline (the accent, nearly opaque)
    inline constexpr juce::uint32 scrollThumb            = 0xc72793ff;  // the preset list's scroll thumb
    inline constexpr juce::uint32 selection              = 0x592793ff;  // selected text's background
    inline constexpr juce::uint32 track                  = 0xff27313b;  // the EQ node tracks and the preset list's scroll track
    inline constexpr juce::uint32 trackTick              = 0xff52606f;  // the EQ tracks' ticks
    inline constexpr juce::uint32 meterCellOff           = 0xff2c3641;  // a gain-reduction cell not lit
    inline constexpr juce::uint32 loadedDot              = 0xff48d26b;  // a card's status dot with an IR loaded
    inline constexpr juce::uint32 emptyDot               = 0xff45515e;  // and without
    inline constexpr juce::uint32 waveformEdge           = 0xff27323d;  // the waveform box's outline
    inline constexpr juce::uint32 waveformRule           = 0xff222d37;  // its rules
    inline constexpr juce::uint32 bandDot                = 0xff526171;  // an unselected band of the BANDS selector
    inline constexpr juce::uint32 groove                 = 0xff1d2732;  // the blend bar's groove, the knob ring's start
    inline constexpr juce::uint32 glow                   = 0xff1fa7ff;  // the blue glow of the blend bar and the knobs' value
    inline constexpr juce::uint32 recess                 = 0xff0d141a;  // the shadow round the blend thumb, the knob's rim
    inline constexpr juce::uint32 thumb                  = 0xff2bb6ff;  // the blend thumb and the knob's pointer
    inline constexpr juce::uint32 linearTrack            = 0xff2a3440;  // the HF COMP track
    inline constexpr juce::uint32 knobHaloOuter          = 0x0b169bff;  // the knob's outer halo
    inline constexpr juce::uint32 knobHaloInner          = 0x09169bff;  // the knob's inner halo
    inline constexpr juce::uint32 knobRingEnd            = 0xff344251;  // the knob ring's end
    inline constexpr juce::uint32 valueStart             = 0xff1d7dff;  // the knob value arc's start
    inline constexpr juce::uint32 valueEnd               = 0xff38c8ff;  // its end
    inline constexpr juce::uint32 knobTop                = 0xff213344;  // the knob body, top
    inline constexpr juce::uint32 knobMiddle             = 0xff101a24;  // middle
    inline constexpr juce::uint32 knobBottom             = 0xff091018;  // bottom
    inline constexpr juce::uint32 knobInnerRim           = 0xff0b1015;  // the knob's inner rim
    inline constexpr juce::uint32 knobHighlight          = 0xff2c3c4c;  // the knob's highlight ring
    inline constexpr juce::uint32 presetRow              = 0xff121920;  // a preset row
    inline constexpr juce::uint32 presetRowOn            = 0xff15324a;  // the chosen preset row
    inline constexpr juce::uint32 presetEdge             = 0xff364552;  // a preset row's outline
    inline constexpr juce::uint32 lightKnobRingStart     = 0xff8d99a4;
    inline constexpr juce::uint32 lightKnobRingEnd       = 0xffc8d0d6;
    inline constexpr juce::uint32 lightKnobTop           = 0xfff8fafb;
    inline constexpr juce::uint32 lightKnobMiddle        = 0xffe1e6ea;
    inline constexpr juce::uint32 lightKnobBottom        = 0xffbfc8cf;
    inline constexpr juce::uint32 lightKnobRim           = 0xff8c98a2;
    inline constexpr juce::uint32 lightKnobHighlight     = 0xff9da8b1;
    inline constexpr juce::uint32 lightScrollTrack       = 0xffd7dfe5;
    inline constexpr juce::uint32 lightPresetRow         = 0xfff2f5f7;
    inline constexpr juce::uint32 lightPresetRowOn       = 0xffd9ebfb;
    inline constexpr juce::uint32 lightPresetRowDisabled = 0xffe4e9ed;
    inline constexpr juce::uint32 lightPresetEdge        = 0xff87949d;
    inline constexpr juce::uint32 lightPresetText        = 0xff172029;
    inline constexpr juce::uint32 lightPresetTextFaded   = 0xb82d3943;
} // namespace skin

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
