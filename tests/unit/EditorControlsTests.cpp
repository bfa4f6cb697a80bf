/*
 * Gtest cases that check the plugin editor's controls against the processor's parameters: range,
 * default, two-way value sync, toggles, tooltips, drawing styles, layout, mouse drags, double
 * clicks and right presses. Two tables pair each parameter ID with a pointer to the editor member
 * that shows it, and several tests walk those tables through the same fixture. The EditorTest
 * fixture supplies the editor, the processor and helpers: setPlain and plain write and read a
 * parameter in its own units, and pump runs the message loop for a while. OnScreen and PeerMouse
 * put the editor on the desktop and send real mouse events to it. HostLog records the gesture and
 * change events the host sees.
 */
#include "support/EditorHarness.h"

#include "engine/Parameters.h"

#include <set>
#include <string>

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;
namespace Ids = hollvane::ParamIds;

namespace
{
    // Empty subclass, so that these tests share the EditorTest fixture under their own suite name.
    class EditorControls : public EditorTest {};

    using SliderMember = Editor::ValueSlider Editor::*;
    using ButtonMember = juce::TextButton Editor::*;

    // fromHost is the value the test writes to the parameter, and the slider must then show it.
    // fromEditor is the value the test sets on the slider, and the parameter must then store it.
    // Both are in the parameter's own units, and the two must differ so that each direction of the
    // sync is really seen.
    struct SliderBinding { const char* id; SliderMember slider; float fromHost, fromEditor; };
    // Toggle buttons carry no test values, because each toggle is driven between plain 0 and 1.
    struct ButtonBinding { const char* id; ButtonMember button; };

    // Two values inside each parameter's range, away from its default and on its steps.
    const SliderBinding sliderBindings[] = {
        { Ids::refine, &Editor::refineSlider, 1.25f, 0.5f },
        { Ids::body, &Editor::bodySlider, -0.5f, 0.75f },
        { Ids::soul, &Editor::soulSlider, 0.25f, -0.75f },
        { Ids::blend, &Editor::blendSlider, 0.25f, 0.875f },
        { Ids::levelA, &Editor::levelASlider, -6.0f, 3.0f },
        { Ids::levelB, &Editor::levelBSlider, -12.0f, 6.0f },
        { Ids::tiltA, &Editor::tiltASlider, 2.0f, -3.0f },
        { Ids::tiltB, &Editor::tiltBSlider, -1.5f, 4.0f },
        { Ids::postTilt, &Editor::postTiltSlider, 1.0f, -5.0f },
        { Ids::guitarEqHp, &Editor::guitarEqHpSlider, 120.0f, 60.0f },
        { Ids::guitarEqLp, &Editor::guitarEqLpSlider, 9000.0f, 5000.0f },
        { Ids::guitarEq150, &Editor::guitarEq150Slider, 3.0f, -6.0f },
        { Ids::guitarEq250, &Editor::guitarEq250Slider, -4.0f, 2.0f },
        { Ids::guitarEqLowMid, &Editor::guitarEqLowMidSlider, 5.0f, -10.0f },
        { Ids::guitarEq800, &Editor::guitarEq800Slider, -1.0f, 1.0f },
        { Ids::guitarEqMid, &Editor::guitarEqMidSlider, 4.0f, -8.0f },
        { Ids::guitarEqPresence, &Editor::guitarEqPresenceSlider, 2.5f, -11.0f },
        { Ids::guitarEq6k, &Editor::guitarEq6kSlider, -2.0f, 6.0f },
        { Ids::harshFrequency, &Editor::harshFrequencySlider, 5000.0f, 3000.0f },
        { Ids::harshReduction, &Editor::harshReductionSlider, 20.0f, 3.5f },
        { Ids::harshOctaves, &Editor::bandsSlider, 2.0f, 0.0f },
        { Ids::harshHfComp, &Editor::hfCompSlider, 4.5f, 0.5f },
        { Ids::palmMuteThreshold, &Editor::palmMuteThresholdSlider, -30.0f, -45.5f },
        { Ids::palmMuteRange, &Editor::palmMuteRangeSlider, 9.0f, 1.5f },
        { Ids::monoMaker, &Editor::monoMakerSlider, 150.0f, 80.0f },
        { Ids::width, &Editor::widthSlider, 40.0f, 75.0f },
    };

    // Each of these parameters is shown by a toggling TextButton, not by a slider.
    const ButtonBinding buttonBindings[] = {
        { Ids::postMode, &Editor::postButton },
        { Ids::fxBypass, &Editor::fxBypassButton },
        { Ids::levelLink, &Editor::volumeLinkButton },
        { Ids::tiltLink, &Editor::tiltLinkButton },
        { Ids::guitarEqOn, &Editor::guitarEqButton },
        { Ids::harshOn, &Editor::harshButton },
        { Ids::harshDelta, &Editor::deltaButton },
        { Ids::palmMuteOn, &Editor::palmMuteButton },
        { Ids::stereoLr, &Editor::stereoModeButton },
    };
} // namespace

// Both sides are sets, so a duplicate ID in a binding table would collapse and go unseen. The
// exact counts below, 26 + 9 = 35, catch that case, because the sets can only match if every entry
// is distinct.
TEST_F (EditorControls, EveryParameterButUnityGainHasItsControl)
{
    std::set<std::string> bound;

    for (const auto& b : sliderBindings)
        bound.insert (b.id);

    for (const auto& b : buttonBindings)
        bound.insert (b.id);

    std::set<std::string> expected;

    // unityGain is the only parameter the editor is allowed to show with no control, so it is left
    // out of the expected set.
    for (const auto& spec : hollvane::parameterTable)
        if (std::string (spec.id) != Ids::unityGain)
            expected.insert (spec.id);

    EXPECT_EQ (bound, expected);
    EXPECT_EQ (std::size (sliderBindings), 26u);
    EXPECT_EQ (std::size (buttonBindings), 9u);
}

TEST_F (EditorControls, EachSliderFollowsItsParameterAndWritesIt)
{
    for (const auto& b : sliderBindings)
    {
        // Reaches the slider through the member pointer in the binding, so that one loop covers
        // every slider.
        auto& slider = (*editor).*(b.slider);
        auto* parameter = processor.parameters.getParameter (b.id);

        EXPECT_DOUBLE_EQ (slider.getMinimum(), (double) parameter->getNormalisableRange().start) << b.id;
        EXPECT_DOUBLE_EQ (slider.getMaximum(), (double) parameter->getNormalisableRange().end) << b.id;
        EXPECT_DOUBLE_EQ (slider.getInterval(), (double) parameter->getNormalisableRange().interval) << b.id;
        // The double-click value is in plain units, and getDefaultValue is normalised.
        // convertFrom0to1 maps that default into the same units before the two are compared.
        EXPECT_NEAR (slider.getDoubleClickReturnValue(), parameter->convertFrom0to1 (parameter->getDefaultValue()), 1.0e-3) << b.id;

        // Host-to-editor direction: a parameter change must reach the slider with no editor call
        // in between.
        setPlain (b.id, b.fromHost);
        EXPECT_NEAR ((float) slider.getValue(), b.fromHost, 1.0e-3f) << b.id;

        // The notification is sent synchronously, so the parameter already holds the new value
        // when the next line reads it, and no pump is needed.
        slider.setValue (b.fromEditor, juce::sendNotificationSync);
        EXPECT_NEAR (plain (b.id), b.fromEditor, 1.0e-3f) << b.id;
    }
}

// Each toggle is checked both ways: the parameter drives the button's state, and clicks on the
// button drive the parameter.
TEST_F (EditorControls, EachToggleFollowsItsParameterAndWritesIt)
{
    for (const auto& b : buttonBindings)
    {
        auto& button = (*editor).*(b.button);
        // If clicking did not toggle the state, triggerClick below would never change the
        // parameter.
        EXPECT_TRUE (button.getClickingTogglesState()) << b.id;

        // DELTA takes clicks only while HARSH CONTROL is on.
        setPlain (Ids::harshOn, b.button == &Editor::deltaButton ? 1.0f : 0.0f);
        // Called by hand so that the editor applies the new harshOn value at once, without waiting
        // for its timer to fire.
        editor->timerCallback();

        // 1.0 and 0.0 are used as plain on and off values for every toggle in the table.
        setPlain (b.id, 1.0f);
        EXPECT_TRUE (button.getToggleState()) << b.id;
        setPlain (b.id, 0.0f);
        EXPECT_FALSE (button.getToggleState()) << b.id;

        // Two clicks from off must give on and then off again. After each click the test runs pump
        // before reading the parameter, and only then reads the stored value.
        button.triggerClick();
        pump (10);
        EXPECT_EQ (plain (b.id), 1.0f) << b.id;
        button.triggerClick();
        pump (10);
        EXPECT_EQ (plain (b.id), 0.0f) << b.id;
    }
}

TEST_F (EditorControls, PushButtonsAreBoundToNoParameter)
{
    // HostLog is created before the clicks, so any parameter event a click causes would show up in
    // log.events.
    HostLog log (processor);

    for (auto* button : { &editor->exportIrButton, &editor->presetsButton, &editor->savePresetButton })
    {
        EXPECT_FALSE (button->getClickingTogglesState());
        button->triggerClick();
    }

    pump (20);
    // An empty log means that none of the three buttons began a gesture or changed a parameter.
    EXPECT_TRUE (log.events.empty());
}

TEST_F (EditorControls, TooltipsNameWhatEachControlDoes)
{
    // Shared suffix: sliders that accept right-click value entry end their tooltip with this
    // sentence after a newline.
    const std::string exact = "Right-click: enter exact value.";
    const std::string tilt = " Tilt EQ: pivot approximately 500 Hz. Negative = darker, positive = brighter.";

    // Sliders whose tooltip is exactly the suffix have no description line of their own.
    const std::pair<juce::SettableTooltipClient*, std::string> cases[] = {
        { &editor->refineSlider, "Adaptive cabinet refinement amount: 0-200%.\n" + exact },
        { &editor->bodySlider, "Fine Tuning: adaptively bias the low/low-mid part of Refine.\n" + exact },
        { &editor->soulSlider, "Soul: adaptively bias the upper-mid/high character of Refine.\n" + exact },
        { &editor->postButton, "Switch between IR cab loader and POST analysis mode." },
        { &editor->fxBypassButton, "Bypass Refine and all post-processing, leaving only the clean IR path." },
        { &editor->exportIrButton, "Export the current static chain to a WAV IR. Palm Mute is excluded; IR slots are not changed." },
        { &editor->presetsButton, "Open built-in factory presets and saved user presets." },
        { &editor->savePresetButton, "Save all Hollvane settings together with loaded IR A/B." },
        { &editor->themeButton, "Switch between dark and light UI skins." },
        { &editor->collapseButton, "Collapse or expand the lower post-processing section." },
        { &editor->volumeLinkButton, "Link LEVEL A and LEVEL B while preserving their current offset." },
        { &editor->blendSlider, "Blend between IR A and IR B.\n" + exact },
        { &editor->levelASlider, "IR slot level: -24 to +12 dB.\n" + exact },
        { &editor->levelBSlider, "IR slot level: -24 to +12 dB.\n" + exact },
        { &editor->tiltASlider, "IR A" + tilt + "\n" + exact },
        { &editor->tiltBSlider, "IR B" + tilt + "\n" + exact },
        { &editor->postTiltSlider, "POST" + tilt + "\n" + exact },
        { &editor->tiltLinkButton, "Link TILT A and TILT B so both move together while preserving their current offset." },
        { &editor->guitarEqButton, "Enable the filter G guitar-EQ curve with +2.0 dB output compensation." },
        { &editor->harshButton, "Narrow upper-mid harshness control with selectable bands and HF compensation." },
        { &editor->deltaButton, "Audition only the signal removed/changed by HARSH." },
        { &editor->palmMuteButton, "Dynamic 65-286 Hz palm-mute control." },
        { &editor->stereoModeButton, "DUAL MONO: normal A/B blend. L/R IR: IR A only left, IR B only right." },
        { &editor->monoMakerSlider, "Mono Maker cutoff: frequencies below the selected value are mono. 0 Hz = OFF.\n" + exact },
        { &editor->widthSlider, "Stereo width after Mono Maker: 0% mono to 100% full stereo.\n" + exact },
        { &editor->harshFrequencySlider, exact },
        { &editor->harshReductionSlider, exact },
        { &editor->bandsSlider, exact },
        { &editor->hfCompSlider, exact },
        { &editor->palmMuteThresholdSlider, exact },
        { &editor->palmMuteRangeSlider, exact },
        { &editor->guitarEqHpSlider, exact },
        { &editor->guitarEqLpSlider, exact },
        { &editor->guitarEq150Slider, exact },
        { &editor->guitarEq6kSlider, exact },
    };

    // Compared as std::string, so a mismatch prints both texts in full.
    for (const auto& [control, text] : cases)
        EXPECT_EQ (control->getTooltip().toStdString(), text);
}

// Each of the three named sliders is expected to be a horizontal bar with no text box. The four
// sampled knobs must share one rotary setup.
TEST_F (EditorControls, NamesPickTheDrawingStyles)
{
    EXPECT_EQ (editor->collapseButton.getName(), "PostCollapse");
    EXPECT_EQ (editor->blendSlider.getName(), "BlendControl");
    EXPECT_EQ (editor->bandsSlider.getName(), "BandsControl");
    EXPECT_EQ (editor->hfCompSlider.getName(), "HfCompControl");

    for (auto* slider : { &editor->blendSlider, &editor->bandsSlider, &editor->hfCompSlider })
    {
        EXPECT_EQ (slider->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
    }

    // One knob is sampled from each group of rotary controls rather than every rotary slider.
    for (auto* knob : { &editor->refineSlider, &editor->levelASlider, &editor->tiltBSlider, &editor->widthSlider })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_NEAR (knob->getRotaryParameters().startAngleRadians, 3.9269908f, 1.0e-6f);
        EXPECT_NEAR (knob->getRotaryParameters().endAngleRadians, 8.6393804f, 1.0e-6f);
        EXPECT_TRUE (knob->getRotaryParameters().stopAtEnd);
        EXPECT_FALSE (knob->getVelocityBasedMode());
        EXPECT_TRUE (knob->getWantsKeyboardFocus());
    }
}

// At the editor's starting width each component sits exactly on the design grid. At other widths
// each coordinate is scaled from that grid.
TEST_F (EditorControls, LayoutFollowsTheDesignGridAtEveryWidth)
{
    using R = juce::Rectangle<int>;
    using Member = juce::Component*;

    // Design-grid bounds in pixels at width 1000, where the scale factor is exactly 1.
    const std::pair<Member, R> atThousand[] = {
        { &editor->themeButton, { 60, 70, 64, 24 } },          { &editor->presetsButton, { 180, 26, 92, 28 } },
        { &editor->savePresetButton, { 280, 26, 108, 28 } },   { &editor->fxBypassButton, { 604, 26, 108, 28 } },
        { &editor->postButton, { 724, 26, 116, 28 } },         { &editor->exportIrButton, { 852, 26, 120, 28 } },
        { &editor->slotCardA, { 40, 132, 335, 355 } },         { &editor->slotCardB, { 625, 132, 335, 355 } },
        { &editor->refineSlider, { 432, 190, 136, 136 } },     { &editor->postTiltSlider, { 350, 165, 300, 300 } },
        { &editor->bodySlider, { 411, 428, 82, 48 } },         { &editor->soulSlider, { 507, 428, 82, 48 } },
        { &editor->levelASlider, { 95, 508, 100, 82 } },       { &editor->tiltASlider, { 220, 508, 100, 82 } },
        { &editor->blendSlider, { 400, 538, 200, 34 } },       { &editor->levelBSlider, { 680, 508, 100, 82 } },
        { &editor->tiltBSlider, { 805, 508, 100, 82 } },       { &editor->volumeLinkButton, { 405, 600, 90, 20 } },
        { &editor->tiltLinkButton, { 505, 600, 90, 20 } },     { &editor->collapseButton, { 946, 607, 30, 26 } },
        { &editor->guitarEqButton, { 40, 646, 334, 24 } },     { &editor->harshButton, { 404, 646, 192, 24 } },
        { &editor->harshFrequencySlider, { 394, 676, 80, 72 } }, { &editor->harshReductionSlider, { 526, 676, 80, 72 } },
        { &editor->deltaButton, { 477, 700, 46, 24 } },        { &editor->bandsSlider, { 402, 800, 82, 24 } },
        { &editor->hfCompSlider, { 516, 800, 82, 24 } },       { &editor->palmMuteButton, { 626, 646, 334, 24 } },
        { &editor->palmMuteThresholdSlider, { 636, 676, 86, 72 } }, { &editor->palmMuteRangeSlider, { 864, 676, 86, 72 } },
        { &editor->stereoModeButton, { 178, 884, 184, 34 } },  { &editor->monoMakerSlider, { 466, 875, 94, 58 } },
        { &editor->widthSlider, { 705, 875, 94, 58 } },
    };

    // A failure message gives the component's name and its actual bounds, so a layout change can
    // be traced.
    for (const auto& [component, bounds] : atThousand)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName() << " " << component->getBounds().toString();

    // Worked by hand: each number times the width / 1000, rounded half to even.
    struct Worked { int width; Member component; R bounds; };
    // Example: slotCardA at width 1500 is {40, 132, 335, 355} times 1.5, which gives 60, 198,
    // 502.5 and 532.5. The two halves round to the even neighbours, 502 and 532. At width 700,
    // themeButton {60, 70, 64, 24} times 0.7 gives 42, 49, 44.8 and 16.8, which round to 45 and
    // 17.
    const Worked worked[] = {
        { 1500, &editor->slotCardA, { 60, 198, 502, 532 } },
        { 1500, &editor->slotCardB, { 938, 198, 502, 532 } },
        { 1500, &editor->collapseButton, { 1419, 910, 45, 39 } },
        { 1500, &editor->refineSlider, { 648, 285, 204, 204 } },
        { 700, &editor->refineSlider, { 302, 133, 95, 95 } },
        { 700, &editor->themeButton, { 42, 49, 45, 17 } },
        { 700, &editor->widthSlider, { 494, 612, 66, 41 } },
    };

    for (const auto& w : worked)
    {
        // The editor is made square, so one width value also sets the height the layout scales
        // against.
        editor->setSize (w.width, w.width);
        EXPECT_EQ (w.component->getBounds(), w.bounds) << "width " << w.width << ": " << w.component->getBounds().toString();
        // The export and preset overlay panels must cover the whole editor at every size, not only
        // at the design width.
        EXPECT_EQ (editor->exportIrPanel.getBounds(), editor->getLocalBounds());
        EXPECT_EQ (editor->presetPanel.getBounds(), editor->getLocalBounds());
    }
}

TEST_F (EditorControls, DraggingAKnobItsSensitivityInPixelsSweepsItsRange)
{
    // Runs with postMode at 0. The layout table shows that the postTilt slider's bounds overlap
    // the refine knob at width 1000.
    setPlain (Ids::postMode, 0.0f);
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    struct Case { const char* id; SliderMember knob; int sensitivity; };
    const Case cases[] = {
        { Ids::refine, &Editor::refineSlider, 260 },
        { Ids::body, &Editor::bodySlider, 260 },
        { Ids::soul, &Editor::soulSlider, 260 },
        { Ids::levelA, &Editor::levelASlider, 220 },
        { Ids::levelB, &Editor::levelBSlider, 220 },
        { Ids::tiltA, &Editor::tiltASlider, 180 },
        { Ids::tiltB, &Editor::tiltBSlider, 180 },
        { Ids::harshFrequency, &Editor::harshFrequencySlider, 180 },
        { Ids::harshReduction, &Editor::harshReductionSlider, 180 },
        { Ids::palmMuteThreshold, &Editor::palmMuteThresholdSlider, 320 },
        { Ids::palmMuteRange, &Editor::palmMuteRangeSlider, 180 },
        { Ids::monoMaker, &Editor::monoMakerSlider, 180 },
        { Ids::width, &Editor::widthSlider, 180 },
    };

    for (const auto& c : cases)
    {
        auto& knob = (*editor).*(c.knob);
        auto* parameter = processor.parameters.getParameter (c.id);
        // Starts each drag at the knob's centre, in the editor's coordinates.
        const auto start = knob.getPosition().toFloat() + juce::Point<float> (knob.getWidth() / 2.0f, knob.getHeight() / 2.0f);
        // Example: with a sensitivity of 260, quarter is 65 px. A move of 65 right and 65 up is
        // 130 px, half of 260, so half the range.
        const float quarter = (float) c.sensitivity / 4.0f;

        // Right and up add up: a quarter of the distance each way is half the range.
        parameter->setValueNotifyingHost (0.0f);
        // Each case starts from the bottom of the range, so the drags below can be checked against
        // known proportions.
        mouse.down (start);
        // An intermediate move along x only; the value is checked only after the diagonal move
        // that follows.
        mouse.drag (start + juce::Point<float> (quarter / 2.0f, 0.0f));
        mouse.drag (start + juce::Point<float> (quarter, -quarter));
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), 0.5, 0.01) << c.id;

        // 2 × quarter each way adds up to the full sensitivity, so the normalised value reaches 1.
        mouse.drag (start + juce::Point<float> (2.0f * quarter, -2.0f * quarter));
        EXPECT_NEAR (parameter->getValue(), 1.0f, 1.0e-4f) << c.id;
        mouse.up (start + juce::Point<float> (2.0f * quarter, -2.0f * quarter));

        // Down and left take it back.
        mouse.down (start);
        // A fresh press at the same centre, then a full sensitivity down and left, takes the value
        // back to 0. This shows that the drag works in both directions.
        mouse.drag (start + juce::Point<float> (-2.0f * quarter, 2.0f * quarter));
        EXPECT_NEAR (parameter->getValue(), 0.0f, 1.0e-4f) << c.id;
        mouse.up (start + juce::Point<float> (-2.0f * quarter, 2.0f * quarter));
    }

    // These controls are outside the drag cases, so only their configured sensitivity is checked.
    EXPECT_EQ (editor->blendSlider.getMouseDragSensitivity(), 220);
    EXPECT_EQ (editor->bandsSlider.getMouseDragSensitivity(), 90);
    EXPECT_EQ (editor->hfCompSlider.getMouseDragSensitivity(), 140);
    EXPECT_EQ (editor->postTiltSlider.getMouseDragSensitivity(), 180);
    EXPECT_EQ (editor->guitarEqHpSlider.getMouseDragSensitivity(), 180);
}

TEST_F (EditorControls, DoubleClickReturnsAControlToItsDefault)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    const std::pair<const char*, SliderMember> cases[] = {
        { Ids::refine, &Editor::refineSlider }, { Ids::width, &Editor::widthSlider },
        { Ids::blend, &Editor::blendSlider }, { Ids::harshReduction, &Editor::harshReductionSlider },
    };

    for (const auto& [id, member] : cases)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // Normalised 0.3 puts the value away from the default, so a reset is visible.
        parameter->setValueNotifyingHost (0.3f);
        // The double click lands at the control's centre. The value must come back to the
        // parameter's normalised default.
        mouse.doubleClick (mouse.centreOf ((*editor).*member));
        EXPECT_NEAR (parameter->getValue(), parameter->getDefaultValue(), 1.0e-4f) << id;
    }
}

TEST_F (EditorControls, TheBandsSliderMovesInWholeSteps)
{
    // Pairs of typed value and stored value. The slider rounds to the nearest whole step: 1.4
    // gives 1, 1.6 gives 2, 0.2 gives 0, and 2.0 stays at 2.
    const std::pair<double, float> cases[] = { { 1.4, 1.0f }, { 1.6, 2.0f }, { 0.2, 0.0f }, { 2.0, 2.0f } };

    for (const auto& [typed, stored] : cases)
    {
        // The rounded value must show both on the slider and in the harshOctaves parameter.
        editor->bandsSlider.setValue (typed, juce::sendNotificationSync);
        EXPECT_EQ (editor->bandsSlider.getValue(), (double) stored) << typed;
        EXPECT_EQ (plain (Ids::harshOctaves), stored) << typed;
    }
}

TEST_F (EditorControls, ARightPressNeitherMovesASliderNorStartsAGesture)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);
    HostLog log (processor);

    const auto centre = mouse.centreOf (editor->refineSlider);

    // A left drag first, then a right press dragged the same way.
    mouse.down (centre);
    mouse.drag (centre + juce::Point<float> (0.0f, -20.0f));
    mouse.up (centre + juce::Point<float> (0.0f, -20.0f));
    // Counts the events and the value after the left drag, so the right press is judged only by
    // what it adds.
    const auto events = log.events.size();
    const auto value = editor->refineSlider.getValue();

    // The second argument makes this a right-button press. It is dragged three times farther than
    // the left drag was.
    mouse.down (centre, true);
    mouse.drag (centre + juce::Point<float> (0.0f, -60.0f));
    mouse.up (centre + juce::Point<float> (0.0f, -60.0f));

    EXPECT_EQ (editor->refineSlider.getValue(), value);
    EXPECT_EQ (log.events.size(), events);
    // The right press instead picks refineSlider as the target for typed value entry.
    EXPECT_EQ (editor->valueEntryTarget, &editor->refineSlider);
}
