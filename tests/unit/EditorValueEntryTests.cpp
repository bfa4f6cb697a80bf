// The exact-value popup: what it shows for a slider, what typed text does to
// the parameter, where it opens, and how a right press reaches it.

#include "support/EditorHarness.h"
#include "support/Pixels.h"

#include "engine/Parameters.h"

#include <cmath>

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;
namespace Ids = hollvane::ParamIds;

namespace
{
    using SliderMember = Editor::ValueSlider Editor::*;

    class EditorValueEntry : public EditorTest
    {
    protected:
        // Takes a pointer to a ValueSlider member so case tables can name a slider without an
        // editor at hand, and binds it to the current editor here. Calling it while the popup is
        // already open retargets it, as the retarget test shows.
        void open (SliderMember member)
        {
            editor->openValueEntry ((*editor).*member);
        }

        /** Types over the selected text, as the user does once the popup has focus. */
        void type (const juce::String& text)
        {
            // Opening selects the whole shown value (checked in the first test), so inserting at
            // the caret replaces that value rather than appending to it.
            editor->valueEntryPanel.valueEditor.insertTextAtCaret (text);
        }

        void press (int keyCode)
        {
            // The key goes straight to the text field's keyPressed, so no keyboard focus or window
            // peer is needed for it.
            editor->valueEntryPanel.valueEditor.keyPressed (juce::KeyPress (keyCode));
            pump (10); // the text field posts its Return and Escape
        }

        // Visibility of the panel is what counts as open here; tests check valueEntryTarget
        // separately, since closing must clear both.
        bool popupOpen() const { return editor->valueEntryPanel.isVisible(); }
    };

    // One row of the first test: start is the plain parameter value set before opening, shown and
    // range are the texts the popup must show for it, typed is what replaces the selection, and
    // applied is the plain value expected after Return.
    struct EntryCase
    {
        const char* id;
        SliderMember slider;
        float start;
        const char* shown;
        const char* range;
        const char* typed; // nullptr: SET without typing
        float applied;
    };
} // namespace

TEST_F (EditorValueEntry, TypedTextSetsTheParameter)
{
    // Displayed and plain units differ per slider, and the table expects, for example, guitarEqLp
    // at 8000 to show "8", typed "7,5" to apply 7500, and "20" to clamp to 16000. harshOctaves
    // shows plain + 1: 2.6 rounds to 3, giving plain 2, and 2.4 gives plain 1. SET on the shown
    // "-3.3" applies -3.3, not the -3.26 set before. "12abc" reads its leading 12. "nan" on
    // guitarEqLp reads 0 kHz and clamps to the 4000 end.
    const EntryCase cases[] = {
        { Ids::blend, &Editor::blendSlider, 0.5f, "50", "0  ...  100", "25", 0.25f },
        { Ids::blend, &Editor::blendSlider, 0.5f, "50", "0  ...  100", "  72.4 ", 0.724f },
        { Ids::guitarEqLp, &Editor::guitarEqLpSlider, 8000.0f, "8", "4  ...  16", "7,5", 7500.0f },
        { Ids::guitarEqLp, &Editor::guitarEqLpSlider, 8000.0f, "8", "4  ...  16", "20", 16000.0f },
        { Ids::guitarEqHp, &Editor::guitarEqHpSlider, 89.87f, "89.87", "40  ...  180", "100", 100.0f },
        { Ids::harshFrequency, &Editor::harshFrequencySlider, 2400.0f, "2.4", "2  ...  8", "5.55", 5550.0f },
        { Ids::harshOctaves, &Editor::bandsSlider, 0.0f, "1", "1  ...  3", "2.6", 2.0f },
        { Ids::harshOctaves, &Editor::bandsSlider, 2.0f, "3", "1  ...  3", "2.4", 1.0f },
        { Ids::levelA, &Editor::levelASlider, -3.26f, "-3.3", "-24  ...  12", nullptr, -3.3f },
        { Ids::levelA, &Editor::levelASlider, 0.0f, "0", "-24  ...  12", "-30", -24.0f },
        { Ids::refine, &Editor::refineSlider, 1.5f, "1.5", "0  ...  2", "0.26", 0.26f },
        { Ids::harshReduction, &Editor::harshReductionSlider, 3.0f, "3", "0  ...  24", "12abc", 12.0f },
        { Ids::monoMaker, &Editor::monoMakerSlider, 80.0f, "80", "0  ...  400", "99.6", 100.0f },
        { Ids::width, &Editor::widthSlider, 40.0f, "40", "0  ...  100", "66.6", 66.6f },
        { Ids::tiltB, &Editor::tiltBSlider, -1.98f, "-2", "-6  ...  6", "+1.2", 1.2f },
        // Text that is no number reads 0, converted like any value.
        { Ids::blend, &Editor::blendSlider, 0.5f, "50", "0  ...  100", "abc", 0.0f },
        { Ids::harshOctaves, &Editor::bandsSlider, 1.0f, "2", "1  ...  3", "abc", 0.0f },
        { Ids::levelB, &Editor::levelBSlider, -6.0f, "-6", "-24  ...  12", "abc", 0.0f },
        { Ids::blend, &Editor::blendSlider, 0.3f, "30", "0  ...  100", "nan", 0.0f },
        { Ids::levelB, &Editor::levelBSlider, -6.0f, "-6", "-24  ...  12", "-NaN", 0.0f },
        { Ids::guitarEqLp, &Editor::guitarEqLpSlider, 8000.0f, "8", "4  ...  16", "nan", 4000.0f },
        // Infinities are numbers, beyond either end.
        { Ids::levelB, &Editor::levelBSlider, -6.0f, "-6", "-24  ...  12", "inf", 12.0f },
        { Ids::levelB, &Editor::levelBSlider, -6.0f, "-6", "-24  ...  12", "-inf", -24.0f },
    };

    // Every row reuses the same editor; each one must end with the popup closed and no target, so
    // the next open starts clean.
    for (const auto& c : cases)
    {
        const auto where = testing::Message() << c.id << " typed " << (c.typed != nullptr ? c.typed : "nothing");
        // Set before opening, because the popup takes its shown text from the parameter at the
        // moment it opens.
        setPlain (c.id, c.start);
        open (c.slider);

        ASSERT_TRUE (popupOpen()) << where;
        EXPECT_EQ (editor->valueEntryTarget, &((*editor).*(c.slider))) << where;
        EXPECT_EQ (editor->valueEntryPanel.valueEditor.getText(), c.shown) << where;
        EXPECT_EQ (editor->valueEntryPanel.getRangeText(), c.range) << where;
        // The whole shown text must be highlighted, or typing would leave part of the old value in
        // the field.
        EXPECT_EQ (editor->valueEntryPanel.valueEditor.getHighlightedRegion().getLength(), (int) std::strlen (c.shown)) << where;

        if (c.typed != nullptr)
            type (c.typed);

        // Return commits whatever the field holds; for a row with no typed text, that is the shown
        // value itself.
        press (juce::KeyPress::returnKey);

        const float value = plain (c.id);
        // A NaN would fail EXPECT_NEAR with an unclear message; this check names the fault for the
        // "nan" and "-NaN" rows directly.
        EXPECT_FALSE (std::isnan (value)) << where;
        EXPECT_NEAR (value, c.applied, 1.0e-4f) << where;
        EXPECT_FALSE (popupOpen()) << where;
        EXPECT_EQ (editor->valueEntryTarget, nullptr) << where;
    }
}

// Empty or blank text is refused without closing, so SET on nothing is neither a commit nor a
// cancel. A later valid value still applies and closes.
TEST_F (EditorValueEntry, SetAppliesLikeReturnAndAnEmptyTextKeepsItOpen)
{
    setPlain (Ids::width, 40.0f);
    open (&Editor::widthSlider);

    // Both strings are tried on the same open popup; the second try only works because the first
    // one left it open.
    for (const auto* empty : { "", "   " })
    {
        // setText replaces the whole content, unlike type, which replaces only the selection.
        editor->valueEntryPanel.valueEditor.setText (empty);
        editor->valueEntryPanel.setButton.triggerClick();
        pump (10);
        EXPECT_TRUE (popupOpen()) << "'" << empty << "'";
        EXPECT_EQ (editor->valueEntryTarget, &editor->widthSlider);
        EXPECT_EQ (plain (Ids::width), 40.0f);
    }

    editor->valueEntryPanel.valueEditor.setText ("75");
    editor->valueEntryPanel.setButton.triggerClick();
    pump (10);
    EXPECT_FALSE (popupOpen());
    EXPECT_EQ (plain (Ids::width), 75.0f);
}

TEST_F (EditorValueEntry, EscapeAndCancelCloseWithoutChangingAnything)
{
    setPlain (Ids::tiltA, 1.5f);
    // The log starts before either popup opens, so any begin, change or end event from Escape or
    // Cancel would appear in it.
    HostLog log (processor);

    open (&Editor::tiltASlider);
    type ("-4");
    press (juce::KeyPress::escapeKey);
    EXPECT_FALSE (popupOpen());
    EXPECT_EQ (editor->valueEntryTarget, nullptr);

    open (&Editor::tiltASlider);
    type ("-5");
    editor->valueEntryPanel.cancelButton.triggerClick();
    pump (10);
    EXPECT_FALSE (popupOpen());
    EXPECT_EQ (editor->valueEntryTarget, nullptr);

    // After both the Escape and the Cancel paths, the parameter still holds its value from before
    // the first open.
    EXPECT_FLOAT_EQ (plain (Ids::tiltA), 1.5f);
    EXPECT_TRUE (log.events.empty());
}

TEST_F (EditorValueEntry, ASecondRightPressRetargetsTheOpenPopup)
{
    setPlain (Ids::blend, 0.5f);
    setPlain (Ids::harshFrequency, 3000.0f);

    // The second open comes while the first popup is still showing; the text and range must follow
    // the new slider, with 3000 Hz shown in kHz as "3".
    open (&Editor::blendSlider);
    open (&Editor::harshFrequencySlider);

    EXPECT_EQ (editor->valueEntryTarget, &editor->harshFrequencySlider);
    EXPECT_EQ (editor->valueEntryPanel.valueEditor.getText(), "3");
    EXPECT_EQ (editor->valueEntryPanel.getRangeText(), "2  ...  8");

    type ("4.2");
    press (juce::KeyPress::returnKey);
    EXPECT_EQ (plain (Ids::harshFrequency), 4200.0f);
    // Only the retargeted parameter changes; blend, the first target, keeps its 0.5.
    EXPECT_EQ (plain (Ids::blend), 0.5f);
}

TEST_F (EditorValueEntry, OpensBesideTheSliderAndInsideTheWindow)
{
    // width sets a square window before any collapse. An empty sliderBounds keeps the layout's
    // position; any other value moves the slider there first, so edge cases can be placed exactly.
    struct Case
    {
        const char* what;
        int width;
        bool collapsed;
        SliderMember slider;
        juce::Rectangle<int> sliderBounds; // empty: where the layout puts it
        juce::Point<int> popup;
    };

    // The rows bear out a 220 x 118 popup centred on the slider and placed 6 pixels below it. For
    // "just room below": 838 + 30 + 6 = 874, and 874 + 118 = 992, which is 8 pixels inside 1000.
    // At 839 the popup would end at 993, so it goes above at 839 - 6 - 118 = 715. For "at the very
    // bottom", above would be 875, so it is held at 1000 - 8 - 118 = 874.
    const Case cases[] = {
        { "blend, below", 1000, false, &Editor::blendSlider, {}, { 390, 578 } },
        { "width, near the bottom: above", 1000, false, &Editor::widthSlider, {}, { 642, 751 } },
        { "palm-mute range, near the right edge", 1000, false, &Editor::palmMuteRangeSlider, {}, { 772, 754 } },
        { "near the top-left corner", 1000, false, &Editor::levelASlider, { 2, 3, 40, 30 }, { 8, 39 } },
        { "at the very bottom", 1000, false, &Editor::levelASlider, { 400, 999, 50, 10 }, { 315, 874 } },
        // Below while the popup ends 8 pixels inside the window or higher;
        // one pixel lower and it goes above.
        { "just room below", 1000, false, &Editor::levelASlider, { 400, 838, 50, 30 }, { 315, 874 } },
        { "a pixel short of room below", 1000, false, &Editor::levelASlider, { 400, 839, 50, 30 }, { 315, 715 } },
        { "just room above", 1000, false, &Editor::levelASlider, { 400, 990, 50, 10 }, { 315, 866 } },
        // Centred while that keeps 8 pixels to either side.
        { "centred 8 from the left", 1000, false, &Editor::levelASlider, { 100, 300, 36, 30 }, { 8, 336 } },
        { "a pixel further left", 1000, false, &Editor::levelASlider, { 99, 300, 36, 30 }, { 8, 336 } },
        { "centred 8 from the right", 1000, false, &Editor::levelASlider, { 864, 300, 36, 30 }, { 772, 336 } },
        { "a pixel further right", 1000, false, &Editor::levelASlider, { 865, 300, 36, 30 }, { 772, 336 } },
        { "odd width halves down", 1000, false, &Editor::levelASlider, { 300, 300, 37, 30 }, { 208, 336 } },
        { "tall, in a small window: at the top", 700, true, &Editor::tiltASlider, { 300, 100, 60, 300 }, { 220, 8 } },
        { "bottom-right of a small window", 700, true, &Editor::tiltBSlider, { 650, 380, 50, 60 }, { 472, 256 } },
    };

    for (const auto& c : cases)
    {
        // The section is expanded before resizing and collapsed after it, the same order the
        // snapshot test uses for its collapsed cases.
        editor->setPostSectionExpanded (true);
        editor->setSize (c.width, c.width);

        if (c.collapsed)
            editor->setPostSectionExpanded (false);

        auto& slider = (*editor).*(c.slider);

        // Moving the slider by hand lasts only until the next layout; resized at the end of each
        // row puts it back for the next case.
        if (! c.sliderBounds.isEmpty())
            slider.setBounds (c.sliderBounds);

        editor->openValueEntry (slider);
        // The size stays 220 x 118 in every row; only the position moves, so the edge cases differ
        // only in x and y.
        EXPECT_EQ (editor->valueEntryPanel.getBounds(), juce::Rectangle<int> (c.popup.x, c.popup.y, 220, 118))
            << c.what << ": " << editor->valueEntryPanel.getBounds().toString() << " in " << editor->getWidth() << " x "
            << editor->getHeight();

        editor->closeValueEntry();
        // Closing first, then re-running the layout, undoes the hand-placed slider bounds before
        // the next row resizes the window.
        editor->resized();
    }
}

TEST_F (EditorValueEntry, DrawsItsTitleAndRangeAndLaysOutItsControls)
{
    setPlain (Ids::blend, 0.5f);
    open (&Editor::blendSlider);

    auto& panel = editor->valueEntryPanel;
    // Inside the 220-pixel panel, the field and the two 78-pixel buttons keep 16 pixels at each
    // side: 16 + 78 = 94, and 126 + 78 = 204 = 220 - 16.
    EXPECT_EQ (panel.valueEditor.getBounds(), juce::Rectangle<int> (16, 44, 188, 30));
    EXPECT_EQ (panel.cancelButton.getBounds(), juce::Rectangle<int> (16, 82, 78, 24));
    EXPECT_EQ (panel.setButton.getBounds(), juce::Rectangle<int> (126, 82, 78, 24));

    for (const bool light : { false, true })
    {
        if (editor->isLightTheme() != light)
        {
            editor->themeButton.triggerClick();
            pump (10);
        }

        // paintItems lists what the panel draws. The checks expect four items: a fill inset by 1
        // pixel, a second item whose colour alone is checked, then the title and the range text,
        // with colours switching between skins.
        const auto items = panel.paintItems();
        ASSERT_EQ (items.size(), 4u);
        EXPECT_EQ (items[0].area, juce::Rectangle<float> (1.0f, 1.0f, 218.0f, 116.0f));
        EXPECT_EQ (items[0].colour.getARGB(), light ? 0xf7dfe4e7u : 0xf711171du);
        EXPECT_EQ (items[1].colour.getARGB(), 0xf22793ffu);
        EXPECT_EQ (items[2].text, "EXACT VALUE");
        EXPECT_EQ (items[2].area, juce::Rectangle<float> (10.0f, 8.0f, 200.0f, 18.0f));
        EXPECT_EQ (items[2].colour.getARGB(), light ? 0xff172029u : 0xffedf2f7u);
        EXPECT_EQ (items[3].text, "0  ...  100");
        EXPECT_EQ (items[3].area, juce::Rectangle<float> (10.0f, 26.0f, 200.0f, 14.0f));
        EXPECT_EQ (items[3].colour.getARGB(), light ? 0xff2d3943u : 0xffaeb9c5u);

        // The text field follows the skin too.
        EXPECT_EQ (panel.valueEditor.findColour (juce::TextEditor::backgroundColourId).getARGB(), light ? 0xffe8edefu : 0xff0f151bu);

        const auto folder = juce::File (HOLLVANE_SNAPSHOT_FOLDER);
        // The popup alone and the whole window with the popup open are saved for people to look
        // at; nothing is compared against these images.
        pixels::save (pixels::render (panel), folder.getChildFile (light ? "popup-light.png" : "popup-dark.png"));
        pixels::save (editor->createComponentSnapshot (editor->getLocalBounds()),
                      folder.getChildFile (light ? "light-ir-popup-1000.png" : "dark-ir-popup-1000.png"));
    }
}

TEST_F (EditorValueEntry, TitleAndRangeFitThePopupForEverySlider)
{
    // Each slider opens the popup in turn without closing it, relying on a second open retargeting
    // it.
    for (auto* slider : { &editor->refineSlider, &editor->bodySlider, &editor->soulSlider, &editor->blendSlider,
                          &editor->levelASlider, &editor->levelBSlider, &editor->tiltASlider, &editor->tiltBSlider,
                          &editor->postTiltSlider, &editor->guitarEqHpSlider, &editor->guitarEqLpSlider,
                          &editor->guitarEq150Slider, &editor->guitarEq6kSlider, &editor->harshFrequencySlider,
                          &editor->harshReductionSlider, &editor->bandsSlider, &editor->hfCompSlider,
                          &editor->palmMuteThresholdSlider, &editor->palmMuteRangeSlider, &editor->monoMakerSlider,
                          &editor->widthSlider })
    {
        editor->openValueEntry (*slider);

        for (const auto& item : editor->valueEntryPanel.paintItems())
        {
            // Only text items have a string and font to measure; the fill and any other item are
            // skipped.
            if (item.kind != hollvane::PaintItem::Kind::text)
                continue;

            const auto font = item.font.make();
            EXPECT_LE (font.getStringWidthFloat (item.text), item.area.getWidth()) << item.text;
            EXPECT_LE (font.getHeight(), item.area.getHeight()) << item.text;
        }

        // The value as shown fits its field too.
        auto& field = editor->valueEntryPanel.valueEditor;
        // The shown value must fit the field's width less 8 pixels, which leaves room for the
        // field's own inner margins.
        EXPECT_LE (field.getFont().getStringWidthFloat (field.getText()), (float) field.getWidth() - 8.0f) << field.getText();
    }
}

TEST_F (EditorValueEntry, SetIsOneGestureForTheHost)
{
    // With VOLUME LINK on, the partner moves in a gesture of its own.
    setPlain (Ids::levelLink, 1.0f);
    setPlain (Ids::blend, 0.5f);
    HostLog log (processor);

    // Return and the SET button are both exercised, so both commit paths must wrap their change in
    // one begin and end pair.
    open (&Editor::blendSlider);
    type ("20");
    press (juce::KeyPress::returnKey);

    open (&Editor::levelASlider);
    type ("-6");
    editor->valueEntryPanel.setButton.triggerClick();
    pump (50);

    for (const auto* id : { Ids::blend, Ids::levelA, Ids::levelB })
    {
        // For each of blend, levelA and the linked levelB: exactly one begin and one end, at least
        // one change, and no change outside that gesture.
        const int index = indexOf (processor, id);
        EXPECT_EQ (log.count (HostLog::Kind::begin, index), 1) << id;
        EXPECT_EQ (log.count (HostLog::Kind::end, index), 1) << id;
        EXPECT_GE (log.count (HostLog::Kind::change, index), 1) << id;
        EXPECT_TRUE (log.changesInsideSingleGestures (index)) << id;
    }

    EXPECT_FLOAT_EQ (plain (Ids::levelB), -6.0f);
}

//==============================================================================
// A right press, as the user makes it, on the window.

TEST_F (EditorValueEntry, ARightPressOpensThePopupAndClickingElsewhereLeavesItOpen)
{
    // OnScreen and PeerMouse send presses through the window peer, the way a user makes them,
    // rather than calling the editor's methods directly.
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);
    HostLog log (processor);
    setPlain (Ids::blend, 0.5f);
    // Setting blend logs events of its own, so the log is cleared before the presses, which alone
    // must leave it empty.
    log.events.clear();

    const auto blend = mouse.centreOf (editor->blendSlider);
    mouse.down (blend, true);
    mouse.up (blend);

    EXPECT_TRUE (popupOpen());
    EXPECT_EQ (editor->valueEntryTarget, &editor->blendSlider);
    // The position matches the "blend, below" row of the placement test: the same layout at width
    // 1000.
    EXPECT_EQ (editor->valueEntryPanel.getBounds(), juce::Rectangle<int> (390, 578, 220, 118));

    // A press on the window's own background.
    mouse.down ({ 900.0f, 100.0f });
    // A left press on the background leaves the popup open and produces no parameter events.
    mouse.up ({ 900.0f, 100.0f });
    EXPECT_TRUE (popupOpen());
    EXPECT_TRUE (log.events.empty());
}

TEST_F (EditorValueEntry, NoEventOfARightPressReachesTheSlider)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    // A left drag upward first raises refine, so there is a value above 0.1 that a wrongly handled
    // right press could visibly change.
    const auto centre = mouse.centreOf (editor->refineSlider);
    mouse.down (centre);
    mouse.drag (centre + juce::Point<float> (0.0f, -40.0f));
    mouse.up (centre + juce::Point<float> (0.0f, -40.0f));

    // The log starts after the left drag, so only events from the right presses below can fill it.
    HostLog log (processor);
    const auto value = editor->refineSlider.getValue();
    ASSERT_GT (value, 0.1);

    // A right press with the slightest wobble, far from the last left press.
    const auto elsewhere = centre + juce::Point<float> (30.0f, 30.0f);
    mouse.down (elsewhere, true);
    mouse.drag (elsewhere + juce::Point<float> (1.0f, 0.0f));
    mouse.up (elsewhere + juce::Point<float> (1.0f, 0.0f));
    // A one-pixel move between down and up would count as a drag if the right press reached the
    // slider.
    EXPECT_EQ (editor->refineSlider.getValue(), value) << "a right drag moved the knob";

    // A fast double right click.
    mouse.doubleClick (centre, true);
    EXPECT_EQ (editor->refineSlider.getValue(), value) << "a double right click reset the knob";

    EXPECT_TRUE (log.events.empty()) << log.events.size() << " parameter events";
    // After the wobbled press and the double right click, the popup still targets refine.
    EXPECT_EQ (editor->valueEntryTarget, &editor->refineSlider);

    // A left press still drags as usual.
    mouse.down (centre);
    mouse.drag (centre + juce::Point<float> (0.0f, 20.0f));
    mouse.up (centre + juce::Point<float> (0.0f, 20.0f));
    // The downward left drag must lower the value, which shows that right presses did not leave
    // the slider in a state that blocks ordinary drags.
    EXPECT_LT (editor->refineSlider.getValue(), value);
}

TEST_F (EditorValueEntry, ADisabledSliderOpensNoPopup)
{
    // With stereoLr on, the check below expects blend to be disabled once the editor has
    // refreshed.
    setPlain (Ids::stereoLr, 1.0f);
    // Called directly so the editor picks up the parameter change now, rather than waiting for its
    // timer.
    editor->timerCallback();
    ASSERT_FALSE (editor->blendSlider.isEnabled());

    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    const auto blend = mouse.centreOf (editor->blendSlider);
    mouse.down (blend, true);
    mouse.up (blend);

    // A right press on a disabled slider opens no popup and sets no target.
    EXPECT_FALSE (popupOpen());
    EXPECT_EQ (editor->valueEntryTarget, nullptr);
}
