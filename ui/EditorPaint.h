#pragma once

#include "engine/Parameters.h"
#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace hollvane
{

/** A parameter's range, from the parameter table. */
constexpr juce::Range<double> parameterRange (ParameterIndex p)
{
    const auto& spec = parameterTable[(size_t) p.index];
    return { spec.start, spec.end };
}

/** A font of the editor: one of the two embedded typefaces at a height. */
struct PaintFont
{
    bool bold = true;
    float height = 0.0f;

    juce::Font make() const;
    bool operator== (const PaintFont&) const = default;
};

/** What hides a control: POST mode, IR mode, the collapsed lower section,
    or nothing the timer changes (always shown; a guitar-EQ node, drawn by the
    graph and never shown; an overlay panel, shown on demand). A control's
    readout on the panel shows and hides with it, a node's with the graph. */
enum class ControlSection { always, irMode, postMode, lower, lowerIrMode, eqNode, overlay };

/** How a control's value reads on the panel. */
enum class ReadoutFormat
{
    roundedPercent, // 0..2 as "0%" to "200%", rounded in single precision
    signedPercent,  // -1..1 as "-100" to "+100", no percent sign
    blendShares,    // "A 70 / 30 B"; "L / R MODE", dimmed, while IR A and IR B play apart
    decibels,       // "-3.5 dB", one decimal
    signedDecibels, // and "+1.5 dB" above zero
    hertz,          // "89.87 Hz", as many digits as the value has
    kilohertz,      // "7.9 kHz", one decimal
    hertzOrOff,     // "OFF" below 20 Hz, else hertz
    plainPercent    // "62.5%", as many digits as the value has
};

/** A control's value as text on the panel: its format, its box on the
    design grid, font, colour (the dark skin's, through themeColour) and
    justification. The control's row holds it. */
struct PanelReadout
{
    ReadoutFormat format = ReadoutFormat::decibels;
    juce::Rectangle<int> area {};
    PaintFont font {};
    juce::uint32 colour = accentArgb;
    juce::Justification justification { juce::Justification::centred };
};

/** A panel readout as paint gets it from the control's row: the parameter
    whose value it shows (its row in the parameter table) and what hides it. */
struct ShownReadout
{
    PanelReadout look;
    int parameter = -1;
    ControlSection section = ControlSection::always;
};

/** Every parameter at its default, in table order, in the sliders' doubles. */
inline constexpr auto defaultPaintValues = []
{
    const auto defaults = defaultParameterValues();
    std::array<double, numParameters> values {};
    std::copy (defaults.plain.begin(), defaults.plain.end(), values.begin());
    return values;
}();

/** Everything the editor's own drawing depends on, read once per paint. The
    editor's repaint snapshot covers each of these, so a window whose snapshot
    has not changed looks the same. */
struct EditorPaintState
{
    bool light = false;
    bool post = false;
    bool lr = false;
    bool expanded = true;
    bool palmMuteOn = false;

    /** The controls' values as their sliders hold them, by parameter, in the
        parameter table's order. The editor fills in those paint shows; the
        others keep their defaults. */
    std::array<double, numParameters> values = defaultPaintValues;

    double value (ParameterIndex p) const noexcept { return values[(size_t) p.index]; }
    void set (ParameterIndex p, double v) noexcept { values[(size_t) p.index] = v; }

    /** The ranges of the guitar-EQ's high-pass and low-pass nodes, as their sliders have them. */
    juce::Range<double> highPassRange = parameterRange (ParamIds::guitarEqHp),
                        lowPassRange = parameterRange (ParamIds::guitarEqLp);

    float gainReductionDb = 0.0f;

    /** The controls' readouts, from the editor's control table (which never
        changes, so the pointer stands for it in a comparison); none if null. */
    const std::vector<ShownReadout>* readouts = nullptr;

    bool operator== (const EditorPaintState&) const = default;
};

/** One thing the editor draws, in design units (the window is 1000 wide). */
struct PaintItem
{
    enum class Kind
    {
        fill,           // area, with rounded corners of `corner` (0: square)
        outline,        // area's rounded outline, `thickness` wide
        ellipseOutline, // the ellipse in area, `thickness` wide
        line,           // segment, `thickness` wide
        text            // text in area (whole units), font, justification, ellipsis if too long
    };

    Kind kind = Kind::fill;
    juce::Rectangle<float> area;
    juce::Line<float> segment;
    float corner = 0.0f, thickness = 0.0f;
    juce::Colour colour;

    juce::String text;
    PaintFont font;
    juce::Justification justification { juce::Justification::centred };
};

/** What the editor draws over its background, back to front: a pure function
    of the state, so that tests read the drawing as a table. */
std::vector<PaintItem> editorPaintItems (const EditorPaintState&);

/** Draws the items in the graphics context's current (design-unit)
    coordinates, skipping those outside its clip. */
void drawPaintItems (juce::Graphics&, const std::vector<PaintItem>&);

/** The palm-mute meter's box with its readout, on the design grid: all that
    a new gain reduction alone changes. */
inline const juce::Rectangle<int> gainReductionMeterArea { 632, 784, 322, 46 };

/** The guitar-EQ graph: nine node tracks, each drawn and picked at its x,
    showing its parameter's value. */
struct EqNode
{
    int x;
    const char* label;
    ParameterIndex parameter;
    bool frequency; // the high-pass and the low-pass node show a frequency, the others a gain
};

inline constexpr std::array<EqNode, 9> eqNodes {{
    { 60, "HP", ParamIds::guitarEqHp, true },
    { 96, "150", ParamIds::guitarEq150, false },
    { 132, "250", ParamIds::guitarEq250, false },
    { 168, "400", ParamIds::guitarEqLowMid, false },
    { 204, "800", ParamIds::guitarEq800, false },
    { 240, "2.2k", ParamIds::guitarEqMid, false },
    { 276, "4k", ParamIds::guitarEqPresence, false },
    { 312, "6k", ParamIds::guitarEq6k, false },
    { 348, "LP", ParamIds::guitarEqLp, true },
}};

/** The tracks run from the bands' highest gain (and the top of a frequency
    range) at eqTrackTop to their lowest (and the bottom of the range) at
    eqTrackTop + eqTrackLength. */
inline constexpr float eqTrackTop = 688.0f, eqTrackLength = 94.0f;
inline constexpr double eqMaxGainDb = parameterRange (ParamIds::guitarEq150).getEnd(),
                        eqGainSpanDb = parameterRange (ParamIds::guitarEq150).getLength();

/** The graph's panel on the design grid, where presses pick a node, and how
    far from a node's x a press may be and still pick it. */
inline const juce::Rectangle<float> eqPickArea { 36.0f, 670.0f, 342.0f, 161.0f };
inline constexpr float eqPickReach = 19.0f;

/** The track height, 0 at the bottom to 1 at the top, of a node's value. */
double eqNodeHeight (const EditorPaintState&, int node);

/** The node's value at a track height (0 bottom, 1 top): eqNodeHeight's
    inverse, for a frequency node over the given range. */
double eqNodeValue (juce::Range<double> frequencyRange, int node, double height);

} // namespace hollvane
