// The editor's controls, one row each: the parameter it is bound to, where it
// sits on the design grid, how it is set up, its tooltip, what hides it and how
// its value reads, in the exact-value popup and on the panel. Set-up,
// attachments, layout, the child list, the timer's visibility and the readouts
// that paint writes all walk this one table.

#include "ui/PluginEditor.h"

#include "engine/Parameters.h"


using Editor = HollvaneAudioProcessorEditor;
using Section = Editor::Section;
using Style = Editor::Style;
using Format = hollvane::ReadoutFormat;

namespace
{
    namespace Ids = hollvane::ParamIds;

    // JUCE measures rotary angles clockwise from twelve o'clock and needs the end angle to be
    // greater than the start. So 5π/4 (lower left) to 11π/4 (lower right, one turn on) gives a
    // 3π/2, 270° sweep with the gap at the bottom.
    constexpr float knobStartAngle = 3.9269908f; // 5 pi / 4
    constexpr float knobEndAngle = 8.6393804f;   // 11 pi / 4

    // Every tooltip is a const char* that the table stores without copying, so each string it
    // points to must outlive the static table.
    const char* const levelTooltip = "IR slot level: -24 to +12 dB.";
    // The leading space makes tilt ("IR A") read "IR A Tilt EQ: ...".
    const char* const tiltTooltip = " Tilt EQ: pivot approximately 500 Hz. Negative = darker, positive = brighter.";
    const char* const exactValueLine = "Right-click: enter exact value.";

    // Readouts: whole numbers, kilohertz to a tenth, percent of a 0-1 value,
    // and the bands' count (the parameter counts from 0).
    constexpr Editor::Readout whole { 1.0, 0.0, 0 }, kilohertz { 0.001, 0.0, 1 }, percent { 100.0, 0.0, 0 },
                              count { 1.0, 1.0, 0 };

    /** The panel readouts' font: the bold face at a height in design units. */
    constexpr hollvane::PaintFont bold (float height) { return { true, height }; }

    /** The components that are neither sliders nor buttons. */
    template <auto member>
    juce::Component& part (Editor& editor) { return editor.*member; }

    // The three results are kept in static strings in controls(), because the table stores only
    // their c_str() pointers.
    std::string tilt (const char* which) { return which + std::string (tiltTooltip); }
} // namespace

// One row per control, built once on first call and shared by every editor. Members are reached
// through pointers-to-member (or the part<> function for other components), so the same rows serve
// any editor instance. Each row sets exactly one of slider, button or other. A row whose design
// rectangle is empty is left out of the design layout. A row without a parameterId gets no
// attachment.
const std::vector<Editor::Control>& Editor::controls()
{
    // These are initialised before the table below on the first call. Being function-local
    // statics, they stay alive for as long as the table's tooltip pointers do.
    static const auto tiltA = tilt ("IR A"), tiltB = tilt ("IR B"), postTilt = tilt ("POST");

    // Designated initialisers leave every unnamed field at its default. A row without a section
    // uses the default, and one without a panel has an empty panel list. Rows appear in the order
    // setupControls, addChildren and attachParameters walk them. The palm-mute threshold row has
    // two panel looks, so it yields two readouts.
    static const std::vector<Control> table {
        { .other = &part<&Editor::slotCardA>, .design = { 40, 132, 335, 355 }, .section = Section::irMode },
        { .other = &part<&Editor::slotCardB>, .design = { 625, 132, 335, 355 }, .section = Section::irMode },
        { .other = &part<&Editor::exportIrPanel>, .section = Section::overlay },
        { .other = &part<&Editor::presetPanel>, .section = Section::overlay },
        { .other = &part<&Editor::valueEntryPanel>, .section = Section::overlay },

        { .parameterId = Ids::refine, .slider = &Editor::refineSlider, .design = { 432, 190, 136, 136 },
          .style = Style::knob, .sensitivity = 260, .tooltip = "Adaptive cabinet refinement amount: 0-200%.",
          .section = Section::irMode, .panel = { { Format::roundedPercent, { 440, 326, 120, 32 }, bold (15) } } },
        { .parameterId = Ids::body, .slider = &Editor::bodySlider, .design = { 411, 428, 82, 48 },
          .style = Style::knob, .sensitivity = 260,
          .tooltip = "Fine Tuning: adaptively bias the low/low-mid part of Refine.",
          .section = Section::irMode, .panel = { { Format::signedPercent, { 404, 496, 86, 15 }, bold (10.5f) } } },
        { .parameterId = Ids::soul, .slider = &Editor::soulSlider, .design = { 507, 428, 82, 48 },
          .style = Style::knob, .sensitivity = 260,
          .tooltip = "Soul: adaptively bias the upper-mid/high character of Refine.",
          .section = Section::irMode, .panel = { { Format::signedPercent, { 510, 496, 86, 15 }, bold (10.5f) } } },

        { .parameterId = Ids::postMode, .button = &Editor::postButton, .design = { 724, 26, 116, 28 },
          .style = Style::toggle, .tooltip = "Switch between IR cab loader and POST analysis mode." },
        { .parameterId = Ids::fxBypass, .button = &Editor::fxBypassButton, .design = { 604, 26, 108, 28 },
          .style = Style::toggle,
          .tooltip = "Bypass Refine and all post-processing, leaving only the clean IR path." },
        { .button = &Editor::exportIrButton, .design = { 852, 26, 120, 28 },
          .tooltip = "Export the current static chain to a WAV IR. Palm Mute is excluded; IR slots are not changed.",
          .section = Section::irMode },
        { .button = &Editor::presetsButton, .design = { 180, 26, 92, 28 },
          .tooltip = "Open built-in factory presets and saved user presets." },
        { .button = &Editor::savePresetButton, .design = { 280, 26, 108, 28 },
          .tooltip = "Save all Hollvane settings together with loaded IR A/B." },
        { .button = &Editor::themeButton, .design = { 60, 70, 64, 24 },
          .tooltip = "Switch between dark and light UI skins." },
        { .button = &Editor::collapseButton, .design = { 946, 607, 30, 26 }, .name = "PostCollapse",
          .tooltip = "Collapse or expand the lower post-processing section." },
        { .parameterId = Ids::levelLink, .button = &Editor::volumeLinkButton, .design = { 405, 600, 90, 20 },
          .style = Style::toggle, .tooltip = "Link LEVEL A and LEVEL B while preserving their current offset.",
          .section = Section::irMode },

        { .parameterId = Ids::blend, .slider = &Editor::blendSlider, .design = { 400, 538, 200, 34 },
          .style = Style::linear, .sensitivity = 220, .name = "BlendControl",
          .tooltip = "Blend between IR A and IR B.", .section = Section::irMode, .readout = percent,
          .panel = { { Format::blendShares, { 394, 570, 212, 15 }, bold (10.2f) } } },
        { .parameterId = Ids::levelA, .slider = &Editor::levelASlider, .design = { 95, 508, 100, 82 },
          .style = Style::knob, .sensitivity = 220, .tooltip = levelTooltip, .section = Section::irMode,
          .panel = { { Format::decibels, { 95, 588, 100, 18 }, bold (11) } } },
        { .parameterId = Ids::levelB, .slider = &Editor::levelBSlider, .design = { 680, 508, 100, 82 },
          .style = Style::knob, .sensitivity = 220, .tooltip = levelTooltip, .section = Section::irMode,
          .panel = { { Format::decibels, { 680, 588, 100, 18 }, bold (11) } } },
        { .parameterId = Ids::tiltA, .slider = &Editor::tiltASlider, .design = { 220, 508, 100, 82 },
          .style = Style::knob, .tooltip = tiltA.c_str(), .section = Section::irMode,
          .panel = { { Format::signedDecibels, { 220, 588, 100, 18 }, bold (11) } } },
        { .parameterId = Ids::tiltB, .slider = &Editor::tiltBSlider, .design = { 805, 508, 100, 82 },
          .style = Style::knob, .tooltip = tiltB.c_str(), .section = Section::irMode,
          .panel = { { Format::signedDecibels, { 805, 588, 100, 18 }, bold (11) } } },
        { .parameterId = Ids::postTilt, .slider = &Editor::postTiltSlider, .design = { 350, 165, 300, 300 },
          .style = Style::knob, .tooltip = postTilt.c_str(), .section = Section::postMode,
          .panel = { { Format::signedDecibels, { 20, 472, 960, 26 }, bold (17) } } },
        { .parameterId = Ids::tiltLink, .button = &Editor::tiltLinkButton, .design = { 505, 600, 90, 20 },
          .style = Style::toggle,
          .tooltip = "Link TILT A and TILT B so both move together while preserving their current offset.",
          .section = Section::irMode },

        { .parameterId = Ids::guitarEqOn, .button = &Editor::guitarEqButton, .design = { 40, 646, 334, 24 },
          .style = Style::toggle, .tooltip = "Enable the filter G guitar-EQ curve with +2.0 dB output compensation.",
          .section = Section::lower },
        { .parameterId = Ids::guitarEqHp, .slider = &Editor::guitarEqHpSlider, .style = Style::knob,
          .section = Section::eqNode, .readout = whole,
          .panel = { { Format::hertz, { 38, 806, 72, 16 }, bold (11.5f) } } },
        { .parameterId = Ids::guitarEqLp, .slider = &Editor::guitarEqLpSlider, .style = Style::knob,
          .section = Section::eqNode, .readout = kilohertz,
          .panel = { { Format::kilohertz, { 310, 806, 64, 16 }, bold (11.5f) } } },
        { .parameterId = Ids::guitarEq150, .slider = &Editor::guitarEq150Slider, .style = Style::knob,
          .section = Section::eqNode },
        { .parameterId = Ids::guitarEq250, .slider = &Editor::guitarEq250Slider, .style = Style::knob,
          .section = Section::eqNode },
        { .parameterId = Ids::guitarEqLowMid, .slider = &Editor::guitarEqLowMidSlider, .style = Style::knob,
          .section = Section::eqNode },
        { .parameterId = Ids::guitarEq800, .slider = &Editor::guitarEq800Slider, .style = Style::knob,
          .section = Section::eqNode },
        { .parameterId = Ids::guitarEqMid, .slider = &Editor::guitarEqMidSlider, .style = Style::knob,
          .section = Section::eqNode },
        { .parameterId = Ids::guitarEqPresence, .slider = &Editor::guitarEqPresenceSlider, .style = Style::knob,
          .section = Section::eqNode },
        { .parameterId = Ids::guitarEq6k, .slider = &Editor::guitarEq6kSlider, .style = Style::knob,
          .section = Section::eqNode },

        { .parameterId = Ids::harshOn, .button = &Editor::harshButton, .design = { 404, 646, 192, 24 },
          .style = Style::toggle,
          .tooltip = "Narrow upper-mid harshness control with selectable bands and HF compensation.",
          .section = Section::lower },
        { .parameterId = Ids::harshDelta, .button = &Editor::deltaButton, .design = { 477, 700, 46, 24 },
          .style = Style::toggle, .tooltip = "Audition only the signal removed/changed by HARSH.",
          .section = Section::lower },
        { .parameterId = Ids::harshFrequency, .slider = &Editor::harshFrequencySlider, .design = { 394, 676, 80, 72 },
          .style = Style::knob, .section = Section::lower, .readout = kilohertz,
          .panel = { { Format::kilohertz, { 388, 764, 90, 18 }, bold (12.5f) } } },
        { .parameterId = Ids::harshReduction, .slider = &Editor::harshReductionSlider, .design = { 526, 676, 80, 72 },
          .style = Style::knob, .section = Section::lower,
          .panel = { { Format::decibels, { 522, 764, 90, 18 }, bold (12.5f) } } },
        { .parameterId = Ids::harshOctaves, .slider = &Editor::bandsSlider, .design = { 402, 800, 82, 24 },
          .style = Style::linear, .sensitivity = 90, .name = "BandsControl", .section = Section::lower,
          .readout = count },
        { .parameterId = Ids::harshHfComp, .slider = &Editor::hfCompSlider, .design = { 516, 800, 82, 24 },
          .style = Style::linear, .sensitivity = 140, .name = "HfCompControl", .section = Section::lower },

        { .parameterId = Ids::palmMuteOn, .button = &Editor::palmMuteButton, .design = { 626, 646, 334, 24 },
          .style = Style::toggle, .tooltip = "Dynamic 65-286 Hz palm-mute control.", .section = Section::lower },
        { .parameterId = Ids::palmMuteThreshold, .slider = &Editor::palmMuteThresholdSlider,
          .design = { 636, 676, 86, 72 }, .style = Style::knob, .sensitivity = 320, .section = Section::lower,
          // Under its knob, and again, dim, in the gain-reduction meter, beside the reduction it sets off.
          .panel = { { Format::decibels, { 624, 764, 104, 18 }, bold (12.5f) },
                     { Format::decibels, { 638, 786, 150, 17 }, bold (11), hollvane::skin::dim,
                       juce::Justification::centredLeft } } },
        { .parameterId = Ids::palmMuteRange, .slider = &Editor::palmMuteRangeSlider, .design = { 864, 676, 86, 72 },
          .style = Style::knob, .section = Section::lower,
          .panel = { { Format::decibels, { 858, 764, 104, 18 }, bold (12.5f) } } },

        { .parameterId = Ids::stereoLr, .button = &Editor::stereoModeButton, .design = { 178, 884, 184, 34 },
          .style = Style::toggle,
          .tooltip = "DUAL MONO: normal A/B blend. L/R IR: IR A only left, IR B only right.",
          .section = Section::lowerIrMode },
        { .parameterId = Ids::monoMaker, .slider = &Editor::monoMakerSlider, .design = { 466, 875, 94, 58 },
          .style = Style::knob,
          .tooltip = "Mono Maker cutoff: frequencies below the selected value are mono. 0 Hz = OFF.",
          .section = Section::lower, .readout = whole,
          .panel = { { Format::hertzOrOff, { 438, 927, 150, 16 }, bold (11.5f) } } },
        { .parameterId = Ids::width, .slider = &Editor::widthSlider, .design = { 705, 875, 94, 58 },
          .style = Style::knob, .tooltip = "Stereo width after Mono Maker: 0% mono to 100% full stereo.",
          .section = Section::lower, .readout = whole,
          .panel = { { Format::plainPercent, { 687, 927, 130, 16 }, bold (11.5f) } } },
    };

    // A reference to the static is returned, so callers may keep pointers into the rows.
    return table;
}

// Flattens every row's panel looks into one list, built once in table order. A row with two looks,
// such as the palm-mute threshold, contributes two consecutive entries. Each entry carries the
// parameter index paint uses to read the value, and the section that decides whether it is shown.
const std::vector<hollvane::ShownReadout>& Editor::panelReadouts()
{
    static const auto readouts = []
    {
        std::vector<hollvane::ShownReadout> list;

        for (const auto& control : controls())
        {
            // Most toggle, button and other rows have no panel look and contribute nothing.
            if (control.panel.empty())
                continue;

            // Paint finds the value in the state by the row's parameter.
            jassert (control.parameterId.exists() && control.slider != nullptr);

            // The parameter index and section are copied into each entry, so paint never needs the
            // row itself.
            for (const auto& look : control.panel)
                list.push_back ({ look, control.parameterId.index, control.section });
        }

        return list;
    }();

    return readouts;
}

// Checked in the order slider, button, other. Every row in the table sets exactly one of them, so
// other is reached only for the slot cards and overlays.
juce::Component& Editor::componentOf (const Control& control)
{
    if (control.slider != nullptr)
        return this->*control.slider;

    if (control.button != nullptr)
        return this->*control.button;

    return control.other (*this);
}

// A linear search by address over the table. A slider that belongs to no row gets a default row
// with no parameter. parameterFor then returns nullptr, and the drag-gesture handlers skip it.
const Editor::Control& Editor::controlOf (const juce::Slider& slider) const
{
    for (const auto& control : controls())
        if (control.slider != nullptr && &(this->*control.slider) == &slider)
            return control;

    // Static, so the reference returned stays valid after the call.
    static const Control none;
    return none;
}

// Only rows with a design rectangle are placed. The guitar-EQ node sliders and the overlays have
// none: the nodes stay hidden, and resized gives the export and preset panels the whole editor
// instead.
std::vector<Editor::Placement> Editor::designLayout()
{
    std::vector<Placement> placements;

    for (const auto& control : controls())
        if (! control.design.isEmpty())
            placements.push_back ({ &componentOf (control), control.design });

    return placements;
}

// Includes the hidden guitar-EQ node sliders, so they also get keyboard focus, the value-entry
// popup and drag-gesture tracking.
std::vector<Editor::ValueSlider*> Editor::valueSliders()
{
    std::vector<ValueSlider*> sliders;

    for (const auto& control : controls())
        if (control.slider != nullptr)
            sliders.push_back (&(this->*control.slider));

    return sliders;
}

// Orders the node sliders as hollvane::eqNodes lists the bands, matching on parameter index, not
// on table position. The assertion requires that every node has a matching eqNode row.
std::array<Editor::ValueSlider*, hollvane::eqNodes.size()> Editor::eqNodeSliders()
{
    std::array<ValueSlider*, hollvane::eqNodes.size()> nodes {};

    for (const auto& control : controls())
    {
        if (control.section != Section::eqNode)
            continue;

        // Each eqNode row is compared with every node. A row whose index matches no node is left
        // out, and the assertion below catches any node left null.
        for (size_t node = 0; node < nodes.size(); ++node)
            if (control.parameterId.index == hollvane::eqNodes[node].parameter.index)
                nodes[node] = &(this->*control.slider);
    }

    jassert (std::find (nodes.begin(), nodes.end(), nullptr) == nodes.end());
    return nodes;
}

// Every button row, toggles and momentary buttons alike, in table order.
std::vector<juce::TextButton*> Editor::themedButtons()
{
    std::vector<juce::TextButton*> buttons;

    for (const auto& control : controls())
        if (control.button != nullptr)
            buttons.push_back (&(this->*control.button));

    return buttons;
}

// Example: post true with the lower section collapsed hides irMode and lower rows, shows postMode
// rows and hides lowerIrMode rows. lowerIrMode needs both the expanded lower section and IR mode
// to show.
void Editor::showSections (bool post)
{
    for (const auto& control : controls())
    {
        auto& component = componentOf (control);

        switch (control.section)
        {
            case Section::irMode:      component.setVisible (! post); break;
            case Section::postMode:    component.setVisible (post); break;
            case Section::lower:       component.setVisible (postExpanded); break;
            case Section::lowerIrMode: component.setVisible (postExpanded && ! post); break;
            // These rows keep whatever visibility they have. Overlays are shown and hidden by
            // their own actions, and the EQ node sliders stay hidden from setupValueSliders on.
            case Section::always:
            case Section::eqNode:
            case Section::overlay:     break;
        }
    }
}

// The collapse button switches between the two heights, so the window's shape changes with it.
int HollvaneAudioProcessorEditor::gridHeight() const noexcept
{
    return postExpanded ? expandedGridHeight : collapsedGridHeight;
}

// Gives the scale from design units to pixels and the offset of the grid's top-left corner within
// the window.
HollvaneAudioProcessorEditor::GridPlacement HollvaneAudioProcessorEditor::gridPlacement() const
{
    const int width = getWidth(), height = getHeight();
    // The scale that makes the grid exactly as wide as the window.
    const double byWidth = width / (double) gridWidth;

    // The constrainer rounds the height it derives from a width (and the
    // width from a height) to whole pixels: within that rounding the window
    // has the grid's own shape.
    if (std::abs (height - byWidth * gridHeight()) <= 0.5)
        return { byWidth, {} };

    // Otherwise the smaller of the two scales fits the whole grid, and the leftover is split
    // evenly on both sides. For a 1000 by 800 grid in a 1500 by 1000 window, byWidth is 1.5 and by
    // height 1.25, so the scale is 1.25. The grid then takes 1250 by 1000 pixels with the origin
    // at (125, 0). Integer division drops any odd leftover pixel.
    const double scale = std::min (byWidth, height / (double) gridHeight());
    return { scale, { (width - juce::roundToInt (scale * gridWidth)) / 2,
                      (height - juce::roundToInt (scale * gridHeight())) / 2 } };
}

// Scales each of x, y, width and height separately, rounds it to whole pixels, then adds the
// letterbox origin. At scale 2, design {40, 132, 335, 355} becomes {80, 264, 670, 710} before the
// offset.
juce::Rectangle<int> HollvaneAudioProcessorEditor::toPixels (juce::Rectangle<int> design) const
{
    const auto placement = gridPlacement();
    const auto s = (float) placement.scale;
    const auto scaled = [s] (int v) { return juce::roundToInt (s * (float) v); };
    return juce::Rectangle<int> { scaled (design.getX()), scaled (design.getY()), scaled (design.getWidth()),
                                  scaled (design.getHeight()) } + placement.origin;
}

// The inverse of toPixels, for pointer positions. It uses the same placement and keeps fractions,
// so a point maps back to design units without rounding.
juce::Point<float> HollvaneAudioProcessorEditor::toDesign (juce::Point<float> pixels) const
{
    const auto [scale, origin] = gridPlacement();
    return (pixels - origin.toFloat()) / (float) scale;
}

void HollvaneAudioProcessorEditor::resized()
{
    // Recomputes every placement on each resize, so a changed gridHeight takes effect on the next
    // resized call.
    for (const auto& [component, design] : designLayout())
        component->setBounds (toPixels (design));

    // The overlays cover the whole editor rather than a design rectangle, so they also cover the
    // letterbox margins.
    exportIrPanel.setBounds (getLocalBounds());
    presetPanel.setBounds (getLocalBounds());
}

//==============================================================================
void HollvaneAudioProcessorEditor::setupControls()
{
    // Each row is set up according to which of slider, button or other it holds. Rows with only
    // other get a name at most, since other carries no tooltip.
    for (const auto& control : controls())
    {
        auto& component = componentOf (control);

        // Only the rows that give a name get one, so the names can be used to pick out those
        // components.
        if (control.name != nullptr)
            component.setName (control.name);

        if (control.button != nullptr)
        {
            auto& button = this->*control.button;
            // Only toggle-style buttons keep a state when clicked. The export, presets, save,
            // theme and collapse buttons stay momentary.
            button.setClickingTogglesState (control.style == Style::toggle);

            if (control.tooltip != nullptr)
                button.setTooltip (control.tooltip);
        }

        if (control.slider == nullptr)
            continue;

        auto& slider = this->*control.slider;
        // Values are never typed or shown in a text box: they are painted as panel readouts or
        // entered through the right-click popup.
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setMouseDragSensitivity (control.sensitivity);

        // Every slider's popup is a right press away, so its tooltip says so.
        slider.setTooltip (control.tooltip == nullptr ? juce::String (exactValueLine)
                                                      : juce::String (control.tooltip) + "\n" + exactValueLine);

        // Rows that are not linear are treated as knobs, which is the style every other slider row
        // uses.
        if (control.style == Style::linear)
        {
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
        }
        else
        {
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            // The last argument stops a drag at either end instead of wrapping round past the gap.
            slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
        }
    }

    // The theme flag is not bound to a parameter, so this handler keeps it and repaints through
    // applyTheme.
    themeButton.onClick = [this]
    {
        lightTheme = ! lightTheme;
        applyTheme();
    };

    // setPostSectionExpanded changes postExpanded, which drives both gridHeight and the lower
    // sections' visibility.
    collapseButton.onClick = [this] { setPostSectionExpanded (! postExpanded); };
}

void HollvaneAudioProcessorEditor::addChildren()
{
    for (const auto& control : controls())
    {
        auto& component = componentOf (control);
        // Every component is added in table order and made visible here. showSections and
        // setupValueSliders hide what should not show.
        addAndMakeVisible (component);

        // Overlays start hidden and appear only when their own actions show them.
        if (control.section == Section::overlay)
            component.setVisible (false);
    }
}

void HollvaneAudioProcessorEditor::setupValueSliders()
{
    for (auto* slider : valueSliders())
    {
        // Keyboard focus lets a focused slider take key input.
        slider->setWantsKeyboardFocus (true);
        // Velocity mode off means the value follows drag distance, scaled by the row's
        // sensitivity.
        slider->setVelocityBasedMode (false);

        // Every slider, the hidden EQ nodes included, opens the exact-value popup on a right
        // press.
        slider->onRightClick = [this] (ValueSlider& target) { openValueEntry (target); };

        // A drag's host gesture is tracked so that a link never nests a second
        // one inside it and a closing editor can end it.
        slider->onDragStart = [this, slider]
        {
            // addIfNotAlreadyThere keeps one entry per parameter, even if a drag start arrives
            // twice for the same parameter.
            if (auto* parameter = parameterFor (*slider))
                openDragGestures.addIfNotAlreadyThere (parameter);
        };

        slider->onDragEnd = [this, slider]
        {
            // Removes one entry, which matches the single entry the drag start added.
            if (auto* parameter = parameterFor (*slider))
                openDragGestures.removeFirstMatchingValue (parameter);
        };
    }

    // The popup reports back through these. applyValueEntry and closeValueEntry act on whichever
    // slider openValueEntry took.
    valueEntryPanel.onValueEntered = [this] (double value) { applyValueEntry (value); };
    valueEntryPanel.onDismiss = [this] { closeValueEntry(); };

    // The guitar-EQ graph draws its nodes; their sliders hold the values.
    for (auto* band : eqNodeSliders())
        band->setVisible (false);
}

// Rows without a parameterId are skipped: the slot cards, overlays and plain action buttons. A
// parameter row without a slider is taken to have a button. The attachments are stored in the
// editor, so the bindings last as long as it does.
void HollvaneAudioProcessorEditor::attachParameters()
{
    auto& tree = processorRef.parameters;

    for (const auto& control : controls())
    {
        if (! control.parameterId.exists())
            continue;

        if (control.slider != nullptr)
            sliderAttachments.push_back (std::make_unique<SliderAttachment> (tree, control.parameterId.id(), this->*control.slider));
        else
            buttonAttachments.push_back (std::make_unique<ButtonAttachment> (tree, control.parameterId.id(), this->*control.button));
    }
}

// Looks the slider up in the table and then the parameter up by id. A slider whose row names no
// parameter gives nullptr, and callers check for it.
juce::RangedAudioParameter* HollvaneAudioProcessorEditor::parameterFor (const juce::Slider& slider)
{
    const auto& parameter = controlOf (slider).parameterId;
    return parameter.exists() ? processorRef.parameters.getParameter (parameter.id()) : nullptr;
}
