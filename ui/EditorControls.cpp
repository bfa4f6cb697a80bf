// The editor's controls: how each is set up, which parameter it is bound to,
// its tooltip, and where it sits on the design grid.

#include "ui/PluginEditor.h"

#include "engine/Parameters.h"


namespace
{
    namespace Ids = hollvane::ParamIds;

    constexpr float knobStartAngle = 3.9269908f; // 5 pi / 4
    constexpr float knobEndAngle = 8.6393804f;   // 11 pi / 4

    const char* const levelTooltip = "IR slot level: -24 to +12 dB.";
    const char* const refineTooltip = "Adaptive cabinet refinement amount: 0-200%.";
    const char* const exactValueLine = "Right-click: enter exact value.";
} // namespace

std::array<HollvaneAudioProcessorEditor::Binding, 35> HollvaneAudioProcessorEditor::bindings()
{
    return {{
        { Ids::refine,            &refineSlider,            nullptr },
        { Ids::body,              &bodySlider,              nullptr },
        { Ids::soul,             &soulSlider,              nullptr },
        { Ids::postMode,          nullptr,                  &postButton },
        { Ids::fxBypass,          nullptr,                  &fxBypassButton },
        { Ids::blend,             &blendSlider,             nullptr },
        { Ids::levelA,            &levelASlider,            nullptr },
        { Ids::levelB,            &levelBSlider,            nullptr },
        { Ids::tiltA,             &tiltASlider,             nullptr },
        { Ids::tiltB,             &tiltBSlider,             nullptr },
        { Ids::postTilt,          &postTiltSlider,          nullptr },
        { Ids::levelLink,         nullptr,                  &volumeLinkButton },
        { Ids::tiltLink,          nullptr,                  &tiltLinkButton },
        { Ids::guitarEqOn,        nullptr,                  &guitarEqButton },
        { Ids::guitarEqHp,        &guitarEqHpSlider,        nullptr },
        { Ids::guitarEqLp,        &guitarEqLpSlider,        nullptr },
        { Ids::guitarEq150,       &guitarEq150Slider,       nullptr },
        { Ids::guitarEq250,       &guitarEq250Slider,       nullptr },
        { Ids::guitarEqLowMid,    &guitarEqLowMidSlider,    nullptr },
        { Ids::guitarEq800,       &guitarEq800Slider,       nullptr },
        { Ids::guitarEqMid,       &guitarEqMidSlider,       nullptr },
        { Ids::guitarEqPresence,  &guitarEqPresenceSlider,  nullptr },
        { Ids::guitarEq6k,        &guitarEq6kSlider,        nullptr },
        { Ids::harshOn,           nullptr,                  &harshButton },
        { Ids::harshDelta,        nullptr,                  &deltaButton },
        { Ids::harshFrequency,    &harshFrequencySlider,    nullptr },
        { Ids::harshReduction,    &harshReductionSlider,    nullptr },
        { Ids::harshOctaves,      &bandsSlider,             nullptr },
        { Ids::harshHfComp,       &hfCompSlider,            nullptr },
        { Ids::palmMuteOn,        nullptr,                  &palmMuteButton },
        { Ids::palmMuteThreshold, &palmMuteThresholdSlider, nullptr },
        { Ids::palmMuteRange,     &palmMuteRangeSlider,     nullptr },
        { Ids::stereoLr,          nullptr,                  &stereoModeButton },
        { Ids::monoMaker,         &monoMakerSlider,         nullptr },
        { Ids::width,             &widthSlider,             nullptr },
    }};
}

std::vector<HollvaneAudioProcessorEditor::Placement> HollvaneAudioProcessorEditor::designLayout()
{
    return {
        { &themeButton,             { 60, 70, 64, 24 } },
        { &presetsButton,           { 180, 26, 92, 28 } },
        { &savePresetButton,        { 280, 26, 108, 28 } },
        { &fxBypassButton,          { 604, 26, 108, 28 } },
        { &postButton,              { 724, 26, 116, 28 } },
        { &exportIrButton,          { 852, 26, 120, 28 } },
        { &slotCardA,               { 40, 132, 335, 355 } },
        { &slotCardB,               { 625, 132, 335, 355 } },
        { &refineSlider,            { 432, 190, 136, 136 } },
        { &postTiltSlider,          { 350, 165, 300, 300 } },
        { &bodySlider,              { 411, 428, 82, 48 } },
        { &soulSlider,              { 507, 428, 82, 48 } },
        { &levelASlider,            { 95, 508, 100, 82 } },
        { &tiltASlider,             { 220, 508, 100, 82 } },
        { &blendSlider,             { 400, 538, 200, 34 } },
        { &levelBSlider,            { 680, 508, 100, 82 } },
        { &tiltBSlider,             { 805, 508, 100, 82 } },
        { &volumeLinkButton,        { 405, 600, 90, 20 } },
        { &tiltLinkButton,          { 505, 600, 90, 20 } },
        { &collapseButton,          { 946, 607, 30, 26 } },
        { &guitarEqButton,          { 40, 646, 334, 24 } },
        { &harshButton,             { 404, 646, 192, 24 } },
        { &harshFrequencySlider,    { 394, 676, 80, 72 } },
        { &harshReductionSlider,    { 526, 676, 80, 72 } },
        { &deltaButton,             { 477, 700, 46, 24 } },
        { &bandsSlider,             { 402, 800, 82, 24 } },
        { &hfCompSlider,            { 516, 800, 82, 24 } },
        { &palmMuteButton,          { 626, 646, 334, 24 } },
        { &palmMuteThresholdSlider, { 636, 676, 86, 72 } },
        { &palmMuteRangeSlider,     { 864, 676, 86, 72 } },
        { &stereoModeButton,        { 178, 884, 184, 34 } },
        { &monoMakerSlider,         { 466, 875, 94, 58 } },
        { &widthSlider,             { 705, 875, 94, 58 } },
    };
}

std::vector<HollvaneAudioProcessorEditor::ValueSlider*> HollvaneAudioProcessorEditor::valueSliders()
{
    return { &refineSlider, &bodySlider, &soulSlider,
             &blendSlider, &levelASlider, &levelBSlider, &tiltASlider, &tiltBSlider, &postTiltSlider,
             &guitarEqHpSlider, &guitarEqLpSlider, &guitarEq150Slider, &guitarEq250Slider, &guitarEqLowMidSlider,
             &guitarEq800Slider, &guitarEqMidSlider, &guitarEqPresenceSlider, &guitarEq6kSlider,
             &harshFrequencySlider, &harshReductionSlider, &bandsSlider, &hfCompSlider,
             &palmMuteThresholdSlider, &palmMuteRangeSlider, &monoMakerSlider, &widthSlider };
}

std::vector<juce::TextButton*> HollvaneAudioProcessorEditor::themedButtons()
{
    return { &presetsButton, &savePresetButton, &exportIrButton, &themeButton, &collapseButton, &postButton,
             &fxBypassButton, &volumeLinkButton, &tiltLinkButton, &guitarEqButton, &harshButton, &deltaButton,
             &palmMuteButton, &stereoModeButton };
}

int HollvaneAudioProcessorEditor::gridHeight() const noexcept
{
    return postExpanded ? expandedGridHeight : collapsedGridHeight;
}

HollvaneAudioProcessorEditor::GridPlacement HollvaneAudioProcessorEditor::gridPlacement() const
{
    const int width = getWidth(), height = getHeight();
    const double byWidth = width / (double) gridWidth;

    // The constrainer rounds the height it derives from a width (and the
    // width from a height) to whole pixels: within that rounding the window
    // has the grid's own shape.
    if (std::abs (height - byWidth * gridHeight()) <= 0.5)
        return { byWidth, {} };

    const double scale = std::min (byWidth, height / (double) gridHeight());
    return { scale, { (width - juce::roundToInt (scale * gridWidth)) / 2,
                      (height - juce::roundToInt (scale * gridHeight())) / 2 } };
}

juce::Rectangle<int> HollvaneAudioProcessorEditor::toPixels (juce::Rectangle<int> design) const
{
    const auto placement = gridPlacement();
    const auto s = (float) placement.scale;
    const auto scaled = [s] (int v) { return juce::roundToInt (s * (float) v); };
    return juce::Rectangle<int> { scaled (design.getX()), scaled (design.getY()), scaled (design.getWidth()),
                                  scaled (design.getHeight()) } + placement.origin;
}

juce::Point<float> HollvaneAudioProcessorEditor::toDesign (juce::Point<float> pixels) const
{
    const auto [scale, origin] = gridPlacement();
    return (pixels - origin.toFloat()) / (float) scale;
}

void HollvaneAudioProcessorEditor::resized()
{
    for (const auto& [component, design] : designLayout())
        component->setBounds (toPixels (design));

    exportIrPanel.setBounds (getLocalBounds());
    presetPanel.setBounds (getLocalBounds());
}

//==============================================================================
void HollvaneAudioProcessorEditor::setupKnob (ValueSlider& slider)
{
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters (knobStartAngle, knobEndAngle, true);
    slider.setMouseDragSensitivity (180);
}

void HollvaneAudioProcessorEditor::setupLevelKnob (ValueSlider& slider)
{
    setupKnob (slider);
    slider.setMouseDragSensitivity (220);
    slider.setTooltip (levelTooltip);
}

void HollvaneAudioProcessorEditor::setupRefineKnob (ValueSlider& slider)
{
    setupKnob (slider);
    slider.setMouseDragSensitivity (260);
    slider.setTooltip (refineTooltip);
}

void HollvaneAudioProcessorEditor::setupControls()
{
    const auto toggle = [] (juce::TextButton& button, const char* tooltip)
    {
        button.setClickingTogglesState (true);
        button.setTooltip (tooltip);
    };

    const auto linear = [] (ValueSlider& slider, int sensitivity, const char* name)
    {
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setMouseDragSensitivity (sensitivity);
        slider.setName (name);
    };

    setupRefineKnob (refineSlider);
    setupRefineKnob (bodySlider);
    bodySlider.setTooltip ("Fine Tuning: adaptively bias the low/low-mid part of Refine.");
    setupRefineKnob (soulSlider);
    soulSlider.setTooltip ("Soul: adaptively bias the upper-mid/high character of Refine.");

    toggle (postButton, "Switch between IR cab loader and POST analysis mode.");
    toggle (fxBypassButton, "Bypass Refine and all post-processing, leaving only the clean IR path.");
    exportIrButton.setTooltip ("Export the current static chain to a WAV IR. Palm Mute is excluded; IR slots are not changed.");
    presetsButton.setTooltip ("Open built-in factory presets and saved user presets.");
    savePresetButton.setTooltip ("Save all Hollvane settings together with loaded IR A/B.");

    themeButton.setTooltip ("Switch between dark and light UI skins.");
    themeButton.onClick = [this]
    {
        lightTheme = ! lightTheme;
        applyTheme();
    };

    collapseButton.setName ("PostCollapse");
    collapseButton.setTooltip ("Collapse or expand the lower post-processing section.");
    collapseButton.onClick = [this] { setPostSectionExpanded (! postExpanded); };

    toggle (volumeLinkButton, "Link LEVEL A and LEVEL B while preserving their current offset.");

    linear (blendSlider, 220, "BlendControl");
    blendSlider.setTooltip ("Blend between IR A and IR B.");
    setupLevelKnob (levelASlider);
    setupLevelKnob (levelBSlider);

    for (auto* tilt : { &tiltASlider, &tiltBSlider, &postTiltSlider })
        setupKnob (*tilt);

    tiltASlider.setTooltip ("IR A Tilt EQ: pivot approximately 500 Hz. Negative = darker, positive = brighter.");
    tiltBSlider.setTooltip ("IR B Tilt EQ: pivot approximately 500 Hz. Negative = darker, positive = brighter.");
    postTiltSlider.setTooltip ("POST Tilt EQ: pivot approximately 500 Hz. Negative = darker, positive = brighter.");

    toggle (tiltLinkButton, "Link TILT A and TILT B so both move together while preserving their current offset.");
    toggle (guitarEqButton, "Enable the filter G guitar-EQ curve with +2.0 dB output compensation.");

    for (auto* band : eqNodeSliders())
        setupKnob (*band);

    toggle (harshButton, "Narrow upper-mid harshness control with selectable bands and HF compensation.");
    toggle (deltaButton, "Audition only the signal removed/changed by HARSH.");
    setupKnob (harshFrequencySlider);
    setupKnob (harshReductionSlider);
    setupKnob (bandsSlider);
    linear (bandsSlider, 90, "BandsControl");
    setupKnob (hfCompSlider);
    linear (hfCompSlider, 140, "HfCompControl");

    toggle (palmMuteButton, "Dynamic 65-286 Hz palm-mute control.");
    setupKnob (palmMuteThresholdSlider);
    palmMuteThresholdSlider.setMouseDragSensitivity (320);
    setupKnob (palmMuteRangeSlider);

    toggle (stereoModeButton, "DUAL MONO: normal A/B blend. L/R IR: IR A only left, IR B only right.");
    setupKnob (monoMakerSlider);
    monoMakerSlider.setTooltip ("Mono Maker cutoff: frequencies below the selected value are mono. 0 Hz = OFF.");
    setupKnob (widthSlider);
    widthSlider.setTooltip ("Stereo width after Mono Maker: 0% mono to 100% full stereo.");
}

void HollvaneAudioProcessorEditor::addChildren()
{
    for (auto* child : std::initializer_list<juce::Component*> {
             &slotCardA, &slotCardB, &exportIrPanel, &presetPanel, &valueEntryPanel,
             &refineSlider, &bodySlider, &soulSlider,
             &postButton, &fxBypassButton, &exportIrButton, &presetsButton, &savePresetButton, &themeButton,
             &collapseButton, &volumeLinkButton,
             &blendSlider, &levelASlider, &levelBSlider, &tiltASlider, &tiltBSlider, &postTiltSlider,
             &tiltLinkButton, &guitarEqButton,
             &guitarEqHpSlider, &guitarEqLpSlider, &guitarEq150Slider, &guitarEq250Slider, &guitarEqLowMidSlider,
             &guitarEq800Slider, &guitarEqMidSlider, &guitarEqPresenceSlider, &guitarEq6kSlider,
             &harshButton, &deltaButton, &harshFrequencySlider, &harshReductionSlider, &bandsSlider, &hfCompSlider,
             &palmMuteButton, &palmMuteThresholdSlider, &palmMuteRangeSlider,
             &stereoModeButton, &monoMakerSlider, &widthSlider })
        addAndMakeVisible (child);

    exportIrPanel.setVisible (false);
    presetPanel.setVisible (false);
    valueEntryPanel.setVisible (false);
}

void HollvaneAudioProcessorEditor::setupValueSliders()
{
    for (auto* slider : valueSliders())
    {
        slider->setWantsKeyboardFocus (true);
        slider->setVelocityBasedMode (false);

        slider->onRightClick = [this] (ValueSlider& target) { openValueEntry (target); };

        const auto tooltip = slider->getTooltip();
        slider->setTooltip (tooltip.isEmpty() ? juce::String (exactValueLine) : tooltip + "\n" + exactValueLine);

        // A drag's host gesture is tracked so that a link never nests a second
        // one inside it and a closing editor can end it.
        slider->onDragStart = [this, slider]
        {
            if (auto* parameter = parameterFor (*slider))
                openDragGestures.addIfNotAlreadyThere (parameter);
        };

        slider->onDragEnd = [this, slider]
        {
            if (auto* parameter = parameterFor (*slider))
                openDragGestures.removeFirstMatchingValue (parameter);
        };
    }

    valueEntryPanel.onValueEntered = [this] (double value) { applyValueEntry (value); };
    valueEntryPanel.onDismiss = [this] { closeValueEntry(); };

    for (auto* band : eqNodeSliders())
        band->setVisible (false);
}

void HollvaneAudioProcessorEditor::attachParameters()
{
    auto& tree = processorRef.parameters;
    size_t nextSlider = 0, nextButton = 0;

    for (const auto& binding : bindings())
    {
        if (binding.slider != nullptr)
            sliderAttachments[nextSlider++] = std::make_unique<SliderAttachment> (tree, binding.parameterId, *binding.slider);
        else
            buttonAttachments[nextButton++] = std::make_unique<ButtonAttachment> (tree, binding.parameterId, *binding.button);
    }

    jassert (nextSlider == sliderAttachments.size() && nextButton == buttonAttachments.size());
}

juce::RangedAudioParameter* HollvaneAudioProcessorEditor::parameterFor (const juce::Slider& slider)
{
    for (const auto& binding : bindings())
        if (binding.slider == &slider)
            return processorRef.parameters.getParameter (binding.parameterId);

    return nullptr;
}
