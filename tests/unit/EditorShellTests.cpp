/*
 * Checks the plugin editor's window shell through the EditorTest fixture, which supplies a
 * processor, an open editor and helpers to reopen it, set plain parameter values and pump the
 * message loop. The tests cover the window's size limits, aspect ratio and collapsed height, which
 * controls each mode shows, and the 33 ms timer through which the window follows the processor.
 * They also cover the gain-reduction meter threshold, skin switching and per-editor skins, which
 * areas get repainted, and building the editor from a thread other than the message thread. Most
 * visibility checks call timerCallback directly, because the window only picks up changes on its
 * tick.
 */
#include "support/EditorHarness.h"
#include "support/Pixels.h"
#include "ui/Palette.h"

#include <algorithm>
#include <atomic>
#include <thread>

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;
namespace Ids = hollvane::ParamIds;

namespace
{
    // An empty subclass, so these tests report under their own suite name while using EditorTest's
    // editor, processor and helpers.
    class EditorShell : public EditorTest {};
} // namespace

// The fixture's editor is closed first so that a slot can be loaded and a second editor switched
// to light before the editor under test is built.
TEST_F (EditorShell, OpensAtOneThousandSquareDarkAndExpandedWithTheSlotsShown)
{
    closeEditor();
    // A 2048-sample decaying IR at 44.1 kHz goes into slot 0 only, so card A must mirror a loaded
    // slot and card B an empty one.
    harness::loadImpulse (processor, 0, harness::decayingIr (2048), 44100.0);

    // Another editor of the process switched to the light skin first.
    TempFolder otherData;
    // The second processor gets its own temporary data folder.
    HollvaneAudioProcessor other { otherData.get() };
    Editor light (other);
    light.themeButton.triggerClick();
    // Pumping lets the click take effect before its result is asserted.
    pump (20);
    ASSERT_TRUE (light.isLightTheme());

    // The new editor must open dark, and the shared flag must read false, even though another
    // editor in the process is light.
    openEditor();

    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 1000);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_FALSE (editor->isLightTheme());
    EXPECT_FALSE (hollvane::lightThemeActive);
    EXPECT_TRUE (editor->isPostSectionExpanded());
    // The skin button names the skin it switches to, so a dark window shows "LIGHT". The collapse
    // button shows "v" while expanded and ">" while collapsed.
    EXPECT_EQ (editor->themeButton.getButtonText(), "LIGHT");
    EXPECT_EQ (editor->collapseButton.getButtonText(), "v");

    EXPECT_EQ (editor->slotCardA.getTitle(), "IR A");
    EXPECT_EQ (editor->slotCardB.getTitle(), "IR B");
    EXPECT_EQ (editor->slotCardA.getSlotInfo().loaded, processor.getSlotInfo (0).loaded);
    EXPECT_EQ (editor->slotCardA.getSlotInfo().waveform, processor.getSlotInfo (0).waveform);
    EXPECT_FALSE (editor->slotCardB.getSlotInfo().loaded);

    EXPECT_FALSE (editor->exportIrPanel.isVisible());
    EXPECT_FALSE (editor->presetPanel.isVisible());
    EXPECT_FALSE (editor->valueEntryPanel.isVisible());
}

// The minimum height of 448 only binds when collapsed: 700 / 1.5625 = 448, and at aspect 1.0 a
// 700-wide window is 700 high.
TEST_F (EditorShell, ConstrainerKeepsTheAspectWithinTheSizeLimits)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 700);
    EXPECT_EQ (constrainer->getMinimumHeight(), 448);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1500);
    EXPECT_EQ (constrainer->getMaximumHeight(), 1500);
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 1.0);

    // What a resize asks and gets through the constrainer, by the edge that
    // moves (a VST3 host's own requests are checked in the hosted tests).
    struct Case { int askedW, askedH; bool bottomOnly; int gotW, gotH; };
    // In the bottomOnly cases only the bottom edge is dragged, so the height drives the width. For
    // example, 1300x800 becomes 800x800, and 600x1600 is capped at a height of 1500, giving
    // 1500x1500. When the right edge moves too, 1300x800 keeps its width and becomes 1300x1300,
    // 400x400 is raised to the 700 minimum, and 2000x2000 is cut to the 1500 maximum.
    const Case cases[] = {
        { 1300, 800, true, 800, 800 },
        { 400, 400, false, 700, 700 },
        { 2000, 2000, false, 1500, 1500 },
        { 1300, 800, false, 1300, 1300 },
        { 600, 1600, true, 1500, 1500 },
    };

    for (const auto& c : cases)
    {
        auto bounds = juce::Rectangle<int> (c.askedW, c.askedH);
        // The arguments say the top and left edges stay put, the bottom edge moves, and the right
        // edge moves unless only the bottom is dragged.
        constrainer->checkBounds (bounds, editor->getBounds(), {}, false, false, true, ! c.bottomOnly);
        EXPECT_EQ (bounds.getWidth(), c.gotW) << c.askedW << " x " << c.askedH;
        EXPECT_EQ (bounds.getHeight(), c.gotH) << c.askedW << " x " << c.askedH;
    }
}

TEST_F (EditorShell, CollapsingKeepsTheWidthAndShowsTheUpperPartOnly)
{
    struct Case { int width, collapsedHeight; };
    // Collapsed height is the width divided by 1.5625: 1000 gives 640, 700 gives 448 and 1500
    // gives 960.
    const Case cases[] = { { 1000, 640 }, { 700, 448 }, { 1500, 960 } };

    for (const auto& c : cases)
    {
        editor->setSize (c.width, c.width);

        editor->collapseButton.triggerClick();
        pump (10);
        EXPECT_FALSE (editor->isPostSectionExpanded());
        EXPECT_EQ (editor->getWidth(), c.width);
        EXPECT_EQ (editor->getHeight(), c.collapsedHeight) << c.width;
        EXPECT_EQ (editor->collapseButton.getButtonText(), ">");
        // The constrainer switches to the collapsed aspect, so later resizes keep the short shape
        // until the window is expanded again.
        EXPECT_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1.5625);
        // The collapse button must stay inside the shortened window, or it could not be clicked to
        // expand again.
        EXPECT_TRUE (editor->getLocalBounds().contains (editor->collapseButton.getBounds())) << c.width;

        editor->collapseButton.triggerClick();
        pump (10);
        EXPECT_TRUE (editor->isPostSectionExpanded());
        EXPECT_EQ (editor->getHeight(), c.width);
        EXPECT_EQ (editor->collapseButton.getButtonText(), "v");
        EXPECT_EQ (editor->getConstrainer()->getFixedAspectRatio(), 1.0);
    }
}

// Post mode swaps the IR controls for the post tilt slider, and collapsing hides the lower
// section. L/R stereo disables the blend and harsh-off disables delta; both also dim the control.
TEST_F (EditorShell, ModeStereoModeHarshAndCollapseDecideWhatIsShown)
{
    struct Case { bool post, lr, harsh, expanded; };
    const Case cases[] = {
        { false, false, true, true }, { true, false, true, true }, { false, true, false, true },
        { true, true, false, true }, { false, false, true, false }, { true, true, true, false },
    };

    const std::vector<juce::Component*> irOnly {
        &editor->slotCardA, &editor->slotCardB, &editor->refineSlider, &editor->bodySlider, &editor->soulSlider,
        &editor->blendSlider, &editor->levelASlider, &editor->levelBSlider, &editor->tiltASlider, &editor->tiltBSlider,
        &editor->volumeLinkButton, &editor->tiltLinkButton, &editor->exportIrButton };
    const std::vector<juce::Component*> lowerSection {
        &editor->guitarEqButton, &editor->harshButton, &editor->deltaButton, &editor->harshFrequencySlider,
        &editor->harshReductionSlider, &editor->bandsSlider, &editor->hfCompSlider, &editor->palmMuteButton,
        &editor->palmMuteThresholdSlider, &editor->palmMuteRangeSlider, &editor->monoMakerSlider, &editor->widthSlider };
    const std::vector<juce::Component*> always {
        &editor->postButton, &editor->fxBypassButton, &editor->presetsButton, &editor->savePresetButton,
        &editor->themeButton, &editor->collapseButton };
    // The guitar EQ band sliders stay hidden in every case checked here.
    const std::vector<juce::Component*> never {
        &editor->guitarEqHpSlider, &editor->guitarEqLpSlider, &editor->guitarEq150Slider, &editor->guitarEq250Slider,
        &editor->guitarEqLowMidSlider, &editor->guitarEq800Slider, &editor->guitarEqMidSlider,
        &editor->guitarEqPresenceSlider, &editor->guitarEq6kSlider };

    for (const auto& c : cases)
    {
        setPlain (Ids::postMode, c.post ? 1.0f : 0.0f);
        setPlain (Ids::stereoLr, c.lr ? 1.0f : 0.0f);
        setPlain (Ids::harshOn, c.harsh ? 1.0f : 0.0f);

        // The section is changed only when its state differs from the case's, so each case starts
        // from whatever state the previous case left.
        if (editor->isPostSectionExpanded() != c.expanded)
            editor->setPostSectionExpanded (c.expanded);

        // Called directly, so the parameter changes above reach the window without waiting for the
        // timer.
        editor->timerCallback();

        const auto where = testing::Message() << "post " << c.post << " lr " << c.lr << " harsh " << c.harsh
                                              << " expanded " << c.expanded;

        for (auto* component : irOnly)
            EXPECT_EQ (component->isVisible(), ! c.post) << where;

        for (auto* component : lowerSection)
            EXPECT_EQ (component->isVisible(), c.expanded) << where;

        for (auto* component : always)
            EXPECT_TRUE (component->isVisible()) << where;

        for (auto* component : never)
            EXPECT_FALSE (component->isVisible()) << where;

        EXPECT_EQ (editor->postTiltSlider.isVisible(), c.post) << where;
        EXPECT_EQ (editor->stereoModeButton.isVisible(), c.expanded && ! c.post) << where;
        EXPECT_EQ (editor->stereoModeButton.getButtonText(), c.lr ? "L / R IR" : "DUAL MONO") << where;

        EXPECT_EQ (editor->blendSlider.isEnabled(), ! c.lr) << where;
        // JUCE keeps a component's alpha in 8 bits, so it is compared to within one step of 1/255.
        EXPECT_NEAR (editor->blendSlider.getAlpha(), c.lr ? 0.32f : 1.0f, 1.0f / 255.0f) << where;
        EXPECT_EQ (editor->deltaButton.isEnabled(), c.harsh) << where;
        EXPECT_NEAR (editor->deltaButton.getAlpha(), c.harsh ? 1.0f : 0.4f, 1.0f / 255.0f) << where;
    }
}

TEST_F (EditorShell, FollowsTheProcessorEveryThirtyThreeMilliseconds)
{
    // The tick is the window's only way to see the mode, the slots and the
    // meter change; its period is how late the window may be.
    EXPECT_TRUE (editor->isTimerRunning());
    // The period is checked exactly because it bounds how stale the window may be.
    EXPECT_EQ (editor->getTimerInterval(), 33);

    setPlain (Ids::postMode, 1.0f);
    publishGainReduction (processor, 4.0f);
    // The parameter and meter have already changed, but the window must not react until its tick.
    EXPECT_TRUE (editor->slotCardA.isVisible()) << "the window changed before its tick";

    editor->timerCallback();
    EXPECT_FALSE (editor->slotCardA.isVisible());
    EXPECT_EQ (editor->getDisplayedGainReductionDb(), 4.0f);

    // Collapsing, resizing and a skin switch leave the period as it was.
    editor->setPostSectionExpanded (false);
    editor->setSize (700, 448);
    editor->themeButton.triggerClick();
    pump (10);
    EXPECT_EQ (editor->getTimerInterval(), 33);
}

TEST_F (EditorShell, MeterShowsOnlyAReductionOfAtLeastFiveThousandthsOfADecibel)
{
    struct Case { float published, shown; };
    // Negative values and anything below 0.005 dB are shown as 0. For example, 0.004 shows 0 while
    // 0.005 shows 0.005, and larger values pass through unchanged.
    const Case cases[] = { { -0.3f, 0.0f }, { 0.004f, 0.0f }, { 0.005f, 0.005f }, { 6.0f, 6.0f }, { 0.0f, 0.0f }, { 14.5f, 14.5f } };

    for (const auto& c : cases)
    {
        publishGainReduction (processor, c.published);
        editor->timerCallback();
        EXPECT_FLOAT_EQ (editor->getDisplayedGainReductionDb(), c.shown) << c.published;
    }
}

TEST_F (EditorShell, SkinButtonSwitchesTheSkinAndTheButtonColours)
{
    const auto buttons = std::vector<juce::TextButton*> {
        &editor->presetsButton, &editor->savePresetButton, &editor->exportIrButton, &editor->themeButton,
        &editor->collapseButton, &editor->postButton, &editor->fxBypassButton, &editor->volumeLinkButton,
        &editor->tiltLinkButton, &editor->guitarEqButton, &editor->harshButton, &editor->deltaButton,
        &editor->palmMuteButton, &editor->stereoModeButton };

    // The colour values are the expected ARGB words for each skin. Each button is checked for its
    // body, on, off-text and on-text colours.
    struct Skin { bool light; const char* buttonText; juce::uint32 body, on, textOff, textOn; };
    const Skin skins[] = {
        { true, "DARK", 0xffd7dee3, 0xff2793ff, 0xff172029, 0xff172029 },
        { false, "LIGHT", 0xff131920, 0xff2793ff, 0xffedf2f7, 0xffedf2f7 },
    };

    for (const auto& skin : skins)
    {
        // The fixture opens dark, so the first click turns the skin light and the second turns it
        // back to dark; the order of skins follows from that.
        editor->themeButton.triggerClick();
        pump (10);

        EXPECT_EQ (editor->isLightTheme(), skin.light);
        EXPECT_EQ (hollvane::lightThemeActive, skin.light);
        EXPECT_EQ (editor->themeButton.getButtonText(), skin.buttonText);

        for (auto* button : buttons)
        {
            // The skin button alone uses, in both skins, the same off-text colour as the shared on
            // colour.
            const auto textOff = button == &editor->themeButton ? 0xff2793ff : skin.textOff;
            EXPECT_EQ (button->findColour (juce::TextButton::buttonColourId).getARGB(), skin.body) << button->getButtonText();
            EXPECT_EQ (button->findColour (juce::TextButton::buttonOnColourId).getARGB(), skin.on) << button->getButtonText();
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOffId).getARGB(), textOff) << button->getButtonText();
            EXPECT_EQ (button->findColour (juce::TextButton::textColourOnId).getARGB(), skin.textOn) << button->getButtonText();
        }
    }
}

TEST_F (EditorShell, EachEditorPaintsInItsOwnSkin)
{
    editor->themeButton.triggerClick();
    pump (10);
    ASSERT_TRUE (editor->isLightTheme());

    // A second editor of the process opens dark.
    TempFolder otherData;
    HollvaneAudioProcessor other { otherData.get() };
    // The second editor is built while the first is light, and it must still open dark.
    Editor second (other);
    ASSERT_FALSE (second.isLightTheme());

    // A flat spot of the window's background, right of the header.
    const int x = 900, y = 90;
    // Both snapshots are taken after both editors exist, so each one has to paint from its own
    // skin state.
    const auto first = editor->createComponentSnapshot (editor->getLocalBounds()).getPixelAt (x, y);
    const auto dark = second.createComponentSnapshot (second.getLocalBounds()).getPixelAt (x, y);

    EXPECT_EQ (first.getARGB(), 0xffdfe4e7u) << pixels::hex (first);
    EXPECT_EQ (dark.getARGB(), 0xff11171du) << pixels::hex (dark);
}

TEST_F (EditorShell, IdleWindowRepaintsNothingAndAMovingMeterOnlyItself)
{
    // Records the clip area of every paint, so the test can tell which parts of the window were
    // redrawn.
    struct CountingEditor : Editor
    {
        using Editor::Editor;

        void paint (juce::Graphics& g) override
        {
            painted.push_back (g.getClipBounds());
            Editor::paint (g);
        }

        std::vector<juce::Rectangle<int>> painted;
    };

    closeEditor();
    CountingEditor counting (processor);
    const OnScreen shown (counting);
    // The first 300 ms let the opening paints settle, so only later paints are counted.
    pump (300);

    counting.painted.clear();
    pump (400);
    // Nothing changes while idle, so any paint during these 400 ms would be a wasted repaint.
    EXPECT_TRUE (counting.painted.empty()) << counting.painted.size() << " paints of an idle window";

    // The meter's box, at this width (1000): the only area that changes.
    const juce::Rectangle<int> meter { 632, 784, 322, 46 };

    for (int i = 0; i < 5; ++i)
    {
        // Each step publishes a different value (1 to 5 dB), and 60 ms spans at least one 33 ms
        // tick, so every tick sees a change.
        publishGainReduction (processor, 1.0f + (float) i);
        pump (60);
    }

    ASSERT_FALSE (counting.painted.empty());

    for (const auto& area : counting.painted)
        EXPECT_TRUE (meter.expanded (4).contains (area)) << area.toString();

    counting.painted.clear();
    setPlain (Ids::palmMuteThreshold, -30.0f);
    pump (120);
    // A parameter change must cause at least one paint of the exact whole window, since its
    // readout is redrawn.
    const auto whole = std::find (counting.painted.begin(), counting.painted.end(), counting.getLocalBounds());
    EXPECT_NE (whole, counting.painted.end()) << "a parameter's readout is redrawn";
}

TEST_F (EditorShell, BuiltOffTheMessageThreadItChangesNoParameterAndLinksHoldTheRealOffset)
{
    closeEditor();

    // Both links are on with level A -3 and B 4, an offset of 7, and tilt A 1.5 and B -2, an
    // offset of -3.5.
    setPlain (Ids::levelLink, 1.0f);
    setPlain (Ids::tiltLink, 1.0f);
    setPlain (Ids::levelA, -3.0f);
    setPlain (Ids::levelB, 4.0f);
    setPlain (Ids::tiltA, 1.5f);
    setPlain (Ids::tiltB, -2.0f);
    setPlain (Ids::guitarEqHp, 120.0f);

    // Records every parameter event the processor reports, so that building the editor can be
    // shown to change nothing.
    HostLog log (processor);

    // As JUCE's Linux VST3 wrapper does on first open: the host's UI thread,
    // not yet JUCE's message thread, builds the editor under the lock, so the
    // attachments only post their first updates.
    // The lock is granted by the message thread, so that keeps running.
    std::atomic<bool> built { false };
    // The editor is built on a separate thread that holds the message manager lock, as a host UI
    // thread would on first open.
    std::thread hostUi ([this, &built]
    {
        {
            const juce::MessageManagerLock lock;
            openEditor();
        }
        built = true;
    });

    // The lock is granted by the message thread, so this thread must keep pumping or the builder
    // would wait forever.
    while (! built)
        pump (5);

    hostUi.join();

    pump (100);
    // The streamed message, and with it front(), is only evaluated when the expectation fails, and
    // then the log is not empty.
    EXPECT_TRUE (log.events.empty()) << log.events.size() << " parameter events; first index " << log.events.front().index;

    EXPECT_FLOAT_EQ ((float) editor->levelASlider.getValue(), -3.0f);
    EXPECT_FLOAT_EQ ((float) editor->levelBSlider.getValue(), 4.0f);

    // The links hold the offsets that were there, not those against 0.
    editor->levelASlider.setValue (-1.0, juce::sendNotificationSync);
    // With the offset of 7 kept, moving level A to -1 must take B to 6, not keep B at its old
    // value.
    EXPECT_NEAR (plain (Ids::levelB), 6.0f, 1.0e-3f);
    editor->tiltBSlider.setValue (-1.0, juce::sendNotificationSync);
    // Tilt B moved to -1 with the -3.5 offset must take tilt A to 2.5.
    EXPECT_NEAR (plain (Ids::tiltA), 2.5f, 1.0e-3f);

    // The editor was built elsewhere, but goes on the message thread.
    closeEditor();
}
