#include "ui/PluginEditor.h"

#include "engine/Parameters.h"
#include "ui/Palette.h"

using namespace hollvane;

// The processor's editor is made here, on the editor's side, so that the
// engine includes nothing of the editor.
juce::AudioProcessorEditor* HollvaneAudioProcessor::createEditor()
{
    return new HollvaneAudioProcessorEditor (*this);
}

HollvaneAudioProcessorEditor::HollvaneAudioProcessorEditor (HollvaneAudioProcessor& p)
    : AudioProcessorEditor (p),
      processorRef (p)
{
    setLookAndFeel (&editorLookAndFeel);

    setSize (1000, 1000);
    setResizable (true, true);
    getConstrainer()->setFixedAspectRatio (expandedAspect);
    getConstrainer()->setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);

    setupControls();
    addChildren();
    setupValueSliders();
    attachParameters();
    setupLinks();
    connectActions();

    showSlotInfo (slotCardA, 0);
    showSlotInfo (slotCardB, 1);

    timerCallback();
    applyTheme();
    startTimer (33);
}

HollvaneAudioProcessorEditor::~HollvaneAudioProcessorEditor()
{
    // An open chooser goes first, so that its answer cannot reach a
    // half-destroyed editor.
    dialogs.closeChooser();

    // The attachments go before the sliders, so a drag cut short by the
    // window closing would never tell the host that its gesture ended.
    for (auto* parameter : openDragGestures)
        parameter->endChangeGesture();

    openDragGestures.clear();

    // Nor would a press on the EQ graph that is still down.
    if (auto* parameter = std::exchange (eqGestureParameter, nullptr))
        parameter->endChangeGesture();

    // A slider destroyed mid-drag still reports the drag's end, by which time
    // the editor's own members are gone.
    for (auto* slider : valueSliders())
    {
        slider->onDragStart = nullptr;
        slider->onDragEnd = nullptr;
    }

    setLookAndFeel (nullptr);
}

//==============================================================================
void HollvaneAudioProcessorEditor::setPostSectionExpanded (bool expanded)
{
    postExpanded = expanded;
    collapseButton.setButtonText (expanded ? "v" : ">");

    auto* sizeRules = getConstrainer();
    sizeRules->setSizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    sizeRules->setFixedAspectRatio (expanded ? expandedAspect : collapsedAspect);

    const int width = getWidth();
    setBounds (getX(), getY(), width, juce::roundToInt ((float) width * (expanded ? 1.0f : 0.64f)));

    resized();
    repaint();
}

//==============================================================================
void HollvaneAudioProcessorEditor::showSlotInfo (IRSlotComponent& card, int slot)
{
    const auto info = processorRef.getSlotInfo (slot);

    if (info != card.getSlotInfo())
        card.setSlotInfo (info);
}

void HollvaneAudioProcessorEditor::timerCallback()
{
    showSlotInfo (slotCardA, 0);
    showSlotInfo (slotCardB, 1);

    const bool post = processorRef.parameters.getRawParameterValue (ParamIds::postMode)->load() >= 0.5f;
    const bool lr = processorRef.parameters.getRawParameterValue (ParamIds::stereoLr)->load() >= 0.5f;

    showSections (post);

    blendSlider.setEnabled (! lr);
    blendSlider.setAlpha (lr ? 0.32f : 1.0f);

    const bool harsh = harshButton.getToggleState();
    deltaButton.setEnabled (harsh);
    deltaButton.setAlpha (harsh ? 1.0f : 0.4f);

    stereoModeButton.setButtonText (lr ? "L / R IR" : "DUAL MONO");

    const float reduction = std::max (processorRef.getPalmMuteGainReductionDb(), 0.0f);
    displayedGainReductionDb = std::abs (reduction) < 0.005f ? 0.0f : reduction;

    repaintWhatChanged();
}

void HollvaneAudioProcessorEditor::repaintWhatChanged()
{
    // Paint draws from this snapshot alone; the controls, the cards and the
    // buttons' hover repaint themselves.
    auto now = paintState();

    if (now == shown)
        return;

    auto onlyMeter = shown;
    onlyMeter.gainReductionDb = now.gainReductionDb;

    if (onlyMeter == now)
        repaint (toPixels (gainReductionMeterArea).expanded (2));
    else
        repaint();

    shown = std::move (now);
}

//==============================================================================
void HollvaneAudioProcessorEditor::applyTheme()
{
    lightThemeActive = lightTheme;
    editorLookAndFeel.setLightTheme (lightTheme);

    themeButton.setButtonText (lightTheme ? "DARK" : "LIGHT");

    // The theme button names the other skin, so its text keeps the accent.
    for (auto* button : themedButtons())
    {
        recolourTextButton (*button);

        if (button == &themeButton)
            button->setColour (juce::TextButton::textColourOffId, juce::Colour (accentArgb));

        button->repaint();
    }

    slotCardA.repaint();
    slotCardB.repaint();

    recolourTree (exportIrPanel);
    recolourTree (presetPanel);
    recolourTree (valueEntryPanel);

    repaint();
}

//==============================================================================
EditorPaintState HollvaneAudioProcessorEditor::paintState()
{
    const auto raw = [this] (const char* id) { return processorRef.parameters.getRawParameterValue (id)->load(); };

    EditorPaintState s;
    s.light = lightTheme;
    s.post = raw (ParamIds::postMode) >= 0.5f;
    s.lr = raw (ParamIds::stereoLr) >= 0.5f;
    s.expanded = postExpanded;
    s.palmMuteOn = palmMuteButton.getToggleState();

    // Only the values paint shows: a control it does not show (HF COMP, the
    // bands) then leaves the snapshot as it was and repaints only itself.
    for (const auto& control : controls())
        if (! control.panel.empty() || control.section == Section::eqNode)
            s.values[(size_t) control.parameterId.index] = (this->*control.slider).getValue();

    s.highPassRange = guitarEqHpSlider.getRange();
    s.lowPassRange = guitarEqLpSlider.getRange();
    s.gainReductionDb = displayedGainReductionDb;
    s.readouts = &panelReadouts();
    return s;
}

void HollvaneAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto state = paintState();
    const SkinScope skinInUse (lightTheme);

    g.fillAll (themeColour (skin::background));
    const auto [scale, origin] = gridPlacement();
    g.addTransform (juce::AffineTransform::scale ((float) scale).translated (origin.toFloat()));
    drawPaintItems (g, editorPaintItems (state));
}
