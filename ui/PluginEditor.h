#pragma once

#include "engine/Processor.h"
#include "ui/DialogSeam.h"
#include "ui/EditorPaint.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/IRSlotComponent.h"
#include "ui/ImportIrPanel.h"
#include "ui/ImpulseBrowsing.h"
#include "ui/PresetPanel.h"
#include "ui/PresetPanelController.h"
#include "ui/ValueEntryPanel.h"
#include "ui/ValueSlider.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>
#include <vector>

/** The plug-in's editor window. It is laid out on a design grid 1000 units
    wide, scaled by its width; it reaches the processor only on the message
    thread, through the processor's public operations and its parameter tree.

    The child controls are public: the nested panels and the tests work with
    them as the user does. */
class HollvaneAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer
{
public:
    using ValueSlider = hollvane::ValueSlider;
    using IRSlotComponent = hollvane::IRSlotComponent;
    using ImportIrPanel = hollvane::ImportIrPanel;
    using PresetPanel = hollvane::PresetPanel;
    using ValueEntryPanel = hollvane::ValueEntryPanel;

    explicit HollvaneAudioProcessorEditor (HollvaneAudioProcessor&);
    ~HollvaneAudioProcessorEditor() override;

    /** The guitar-EQ graph: a left press picks a node and drags it, a double
        press resets it, a right press opens its exact-value popup. */
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Mirrors the processor into the window: slot cards, mode, section
        visibility, texts and the gain-reduction meter. Runs every 33 ms. */
    void timerCallback() override;

    /** Applies this editor's skin (lightTheme) to its look-and-feel, buttons
        and panels. */
    void applyTheme();

    /** Shows or hides the lower post-processing section, resizing the window
        to the section's aspect ratio at the current width. */
    void setPostSectionExpanded (bool expanded);

    /** IR browsing, as the cards ask for it: a file loaded into a slot (a
        failure shows an alert), the slot's chooser, a step to the previous
        (direction < 0) or next file of the slot's folder. */
    void loadImpulseIntoSlot (int slot, const juce::File& file);
    void chooseImpulseFile (int slot);
    void stepImpulseInFolder (int slot, int direction);

    /** EXPORT IR: opening the panel, its BROWSE and its SAVE IR. */
    void showExportIrPanel();
    void browseExportFolder();
    void saveExportIr();

    /** The editor's file chooser and alert windows; tests put their own
        handlers there, so that no dialog opens. */
    hollvane::DialogSeam& getDialogs() noexcept { return dialogs; }

    /** The preset panel's handlers: tests hold a chosen preset's deferred
        load there (PresetPanelController::setDeferral). */
    hollvane::PresetPanelController& getPresetActions() noexcept { return presetActions; }

    bool isLightTheme() const noexcept { return lightTheme; }
    bool isPostSectionExpanded() const noexcept { return postExpanded; }
    float getDisplayedGainReductionDb() const noexcept { return displayedGainReductionDb; }

    /** The largest and smallest window the constrainer allows, and the width
        to height ratio of the window with the lower section shown or hidden. */
    static constexpr int minimumWidth = 700, minimumHeight = 448, maximumWidth = 1500, maximumHeight = 1500;
    static constexpr double expandedAspect = 1.0, collapsedAspect = 1.5625;

    /** The design grid's width and its heights with the lower section shown and hidden. */
    static constexpr int gridWidth = 1000, expandedGridHeight = 1000, collapsedGridHeight = 640;

private:
    HollvaneAudioProcessor& processorRef;
    hollvane::HollvaneLookAndFeel editorLookAndFeel;

public:
    IRSlotComponent slotCardA { "IR A" };
    IRSlotComponent slotCardB { "IR B" };
    ImportIrPanel exportIrPanel;
    PresetPanel presetPanel;
    ValueEntryPanel valueEntryPanel;
    ValueSlider* valueEntryTarget = nullptr;

    ValueSlider refineSlider, bodySlider, soulSlider;
    juce::TextButton postButton { "POST" };
    juce::TextButton fxBypassButton { "FX BYPASS" };
    juce::TextButton exportIrButton { "EXPORT IR" };
    juce::TextButton presetsButton { "PRESETS" };
    juce::TextButton savePresetButton { "SAVE PRESET" };
    juce::TextButton themeButton { "LIGHT" };
    juce::TextButton collapseButton { "v" };
    juce::TextButton volumeLinkButton { "VOLUME LINK" };

private:
    bool lightTheme = false;
    bool postExpanded = true;

public:
    ValueSlider blendSlider, levelASlider, levelBSlider, tiltASlider, tiltBSlider, postTiltSlider;
    juce::TextButton tiltLinkButton { "TILT LINK" };
    juce::TextButton guitarEqButton { "GUITAR EQ" };
    ValueSlider guitarEqHpSlider, guitarEqLpSlider, guitarEq150Slider, guitarEq250Slider, guitarEqLowMidSlider,
                guitarEq800Slider, guitarEqMidSlider, guitarEqPresenceSlider, guitarEq6kSlider;
    juce::TextButton harshButton { "HARSH CONTROL" };
    juce::TextButton deltaButton { "DELTA" };
    ValueSlider harshFrequencySlider, harshReductionSlider, bandsSlider, hfCompSlider;
    juce::TextButton palmMuteButton { "PALM MUTE CONTROL" };
    ValueSlider palmMuteThresholdSlider, palmMuteRangeSlider;
    juce::TextButton stereoModeButton { "DUAL MONO" };
    ValueSlider monoMakerSlider, widthSlider;

    /** What hides a control, and with it its readout on the panel. */
    using Section = hollvane::ControlSection;

    /** How a control is set up: a push button, a toggle, a rotary knob or a
        horizontal slider (the sliders with their drag sensitivity in pixels). */
    enum class Style { push, toggle, knob, linear };

    /** How a slider's value reads as a number in its exact-value popup:
        value * scale + offset, to `decimals` places. */
    struct Readout
    {
        double scale = 1.0, offset = 0.0;
        int decimals = 1;
    };

    /** One control of the window: the member it is (a slider, a button or
        another component), the parameter it drives, where it sits on the
        design grid, its style, tooltip, section, and how its value reads in
        the popup and on the panel. The table of them (EditorControls.cpp) is
        the one place a control is described. */
    /** A control's parameter, found in the parameter table while compiling
        (an ID the table does not have does not compile); none by default. */
    struct RowParameter
    {
        constexpr RowParameter() = default;
        consteval RowParameter (const char* id) : index (hollvane::ParameterIndex (id).index) {}

        int index = -1;

        bool exists() const noexcept { return index >= 0; }
        const char* id() const noexcept { return hollvane::parameterTable[(size_t) index].id; }
    };

    struct Control
    {
        RowParameter parameterId {};
        ValueSlider HollvaneAudioProcessorEditor::* slider = nullptr;
        juce::TextButton HollvaneAudioProcessorEditor::* button = nullptr;
        juce::Component& (*other) (HollvaneAudioProcessorEditor&) = nullptr;
        juce::Rectangle<int> design {};
        Style style = Style::push;
        int sensitivity = 180;
        const char* name = nullptr;
        const char* tooltip = nullptr;
        Section section = Section::always;
        Readout readout {};
        std::vector<hollvane::PanelReadout> panel {}; // where paint writes the value, if anywhere
    };

    /** Every control, in the order they are added to the window (back to front). */
    static const std::vector<Control>& controls();

    /** The component a row describes, in this editor. */
    juce::Component& componentOf (const Control&);

    /** Where each placed control sits on the design grid. */
    struct Placement
    {
        juce::Component* component;
        juce::Rectangle<int> design;
    };

    std::vector<Placement> designLayout();

    /** Where the design grid sits in the window: pixels per design unit and
        the grid's top-left corner in pixels. */
    struct GridPlacement
    {
        double scale;
        juce::Point<int> origin;
    };

    /** The window's width sets the scale when the window has the shape the
        size rules give it. A host may impose another shape (JUCE's VST3
        wrapper hands a host's size to the editor without asking the
        constrainer); then the whole grid stays in view, as large as fits,
        centred on the background. */
    GridPlacement gridPlacement() const;

    /** The design grid's height: the whole window, or its upper part while
        the lower section is collapsed. */
    int gridHeight() const noexcept;

    /** A design-grid rectangle in pixels. */
    juce::Rectangle<int> toPixels (juce::Rectangle<int> design) const;

    /** A point in the window, in design units. */
    juce::Point<float> toDesign (juce::Point<float> pixels) const;

    /** The exact-value popup: opens it beside a slider (its right press),
        applies its value to that slider, or closes it. */
    void openValueEntry (ValueSlider&);
    void applyValueEntry (double value);
    void closeValueEntry();

    /** All that paint draws from: the controls' values and readouts, the
        mode, skin and meter. */
    hollvane::EditorPaintState paintState();

    /** Every control's panel readouts, taken from its row, in table order. */
    static const std::vector<hollvane::ShownReadout>& panelReadouts();

    /** The guitar-EQ nodes' hidden sliders, in the graph's order (HP, bands, LP). */
    std::array<ValueSlider*, hollvane::eqNodes.size()> eqNodeSliders();

    /** The node a press at a design-grid point picks, or -1. */
    static int eqNodeAt (juce::Point<float> design);

    /** Where a node's exact-value popup opens for a press at a point of a
        window of the given size: centred above the cursor, inside the window. */
    static juce::Point<int> popupBesideCursor (juce::Point<int> mouse, int width, int height);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Declared after every control, so that they go before the controls they bind.
    std::vector<std::unique_ptr<SliderAttachment>> sliderAttachments;
    std::vector<std::unique_ptr<ButtonAttachment>> buttonAttachments;

    // The editor's single asynchronous file chooser lives in here (the seam's
    // fileChooser): the cards' chooser and BROWSE both open through it, and a
    // new chooser closes the previous one with its pending answer.
    hollvane::DialogSeam dialogs;

    // The preset panel's handlers: the deferred, faded preset loads and the
    // save. Declared after the panel, so it goes first.
    hollvane::PresetPanelController presetActions { processorRef, presetPanel };

    // Where each slot's < and > stand after a step that failed to load.
    std::array<hollvane::FolderStepPosition, 2> stepPositions;

    float displayedGainReductionDb = 0.0f;

    bool tiltLinkBusy = false, levelLinkBusy = false;
    double lastTiltA = 0.0, lastTiltB = 0.0, lastLevelA = 0.0, lastLevelB = 0.0;

    int eqDragNode = -1;
    juce::AudioProcessorParameter* eqGestureParameter = nullptr;
    juce::Point<float> eqMouseDownPosition;
    bool eqDragStarted = false;

    // Parameters inside a host gesture the editor began (a slider drag, or a
    // change it makes itself) that has not ended yet.
    juce::Array<juce::AudioProcessorParameter*> openDragGestures;

    // Link partners whose moves the host must hear of again (see followLink).
    juce::Array<juce::AudioProcessorParameter*> pendingReannouncements;

    /** What the editor last drew from, so that an idle tick repaints nothing. */
    hollvane::EditorPaintState shown;

    // Set-up, in EditorControls.cpp.
    void setupControls();
    void setupValueSliders();
    void addChildren();
    void attachParameters();
    void connectActions();
    std::vector<ValueSlider*> valueSliders();
    std::vector<juce::TextButton*> themedButtons();

    // Links, in EditorLinks.cpp.
    void setupLinks();
    void followLink (ValueSlider& moved, double& lastMoved, ValueSlider& partner, double& lastPartner,
                     bool& busy, const juce::Button& linkButton);
    void moveInOwnGesture (ValueSlider& slider, double value);
    void reannounceLater (juce::AudioProcessorParameter& parameter);
    double attachedValue (const ValueSlider&);
    juce::RangedAudioParameter* parameterFor (const juce::Slider&);

    // Exact-value popup, in EditorValueEntry.cpp.
    const Control& controlOf (const juce::Slider&) const;
    void showSections (bool post);
    void showValueEntryAt (ValueSlider&, juce::Point<int> topLeft);

    void showSlotInfo (IRSlotComponent& card, int slot);
    void repaintWhatChanged();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollvaneAudioProcessorEditor)
};
