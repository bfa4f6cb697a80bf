/*
 * Tests that the editor's link switches keep an A and B parameter pair moving together. Each case
 * sets plain parameter values through the fixture, moves one slider or one host value, and then
 * reads back both parameters and the partner slider. The kept offset is captured when a link turns
 * on, so cases set their starting values while unlinked and switch the link on afterwards. Further
 * tests check that a partner's host changes sit inside one gesture of their own, that a factory
 * preset or a restored state is not shifted by a link, and that closing the window mid-drag ends
 * the open gesture.
 */
#include "support/EditorHarness.h"

using namespace editing;
using Editor = HollvaneAudioProcessorEditor;
namespace Ids = hollvane::ParamIds;

namespace
{
    // The empty body takes the shared EditorTest fixture as it is and only gives these tests their
    // own suite name.
    class EditorLinks : public EditorTest {};

    // One table row names a link switch, its two parameters and the two editor sliders, so the
    // same test body can drive either pair.
    struct LinkedPair
    {
        const char* name;
        const char* linkId;
        const char* idA;
        const char* idB;
        // These are pointers to members, applied with .* to whichever editor the fixture holds at
        // the time, so a row outlives any single editor object.
        Editor::ValueSlider Editor::* sliderA;
        Editor::ValueSlider Editor::* sliderB;
    };

    // The level pair: the expected values below imply limits of +12 and -24 on these parameters.
    const LinkedPair volumeLink { "VOLUME LINK", Ids::levelLink, Ids::levelA, Ids::levelB, &Editor::levelASlider, &Editor::levelBSlider };
    const LinkedPair tiltLink { "TILT LINK", Ids::tiltLink, Ids::tiltA, Ids::tiltB, &Editor::tiltASlider, &Editor::tiltBSlider };

    // One user move of one slider, with the plain values both parameters should show after it.
    struct Step
    {
        char side;        // 'A' or 'B': which slider the user moves
        double value;
        // These are in parameter units, and each expectation includes the effect of the case's
        // earlier steps.
        float expectedA, expectedB;
    };

    // A scenario for one pair: the starting values, whether the link is on, and the moves to apply
    // in order.
    struct LinkCase
    {
        const char* what;
        // This binds to one of the namespace-scope pairs above, which outlive every case.
        const LinkedPair& pair;
        bool linked;
        float startA, startB;
        std::vector<Step> steps;
    };
} // namespace

TEST_F (EditorLinks, LinkedSlidersKeepTheirOffsetUntilThePartnerMeetsItsLimit)
{
    // Worked example for the first row: A starts at -3 and B at 0, so the offset is B - A = 3.
    // Moving A to -1 gives B 2, and moving B to -4 gives A -7. In the second row B sits at 12 with
    // an offset of 12. A at 3 would push B to 15, but B stays at 12, so the offset shrinks to 9
    // and A at 1 gives B 10.
    const LinkCase cases[] = {
        { "the offset holds", volumeLink, true, -3.0f, 0.0f, { { 'A', -1.0, -1.0f, 2.0f }, { 'B', -4.0, -7.0f, -4.0f } } },
        { "a partner at its maximum stays there, and the offset shrinks", volumeLink, true, 0.0f, 12.0f,
          { { 'A', 3.0, 3.0f, 12.0f }, { 'A', 1.0, 1.0f, 10.0f } } },
        { "a partner stops at its minimum", volumeLink, true, -20.0f, -10.0f,
          { { 'B', -16.0, -24.0f, -16.0f }, { 'B', -12.0, -20.0f, -12.0f } } },
        { "unlinked sliders move alone", volumeLink, false, -3.0f, 0.0f, { { 'A', 5.0, 5.0f, 0.0f }, { 'B', -8.0, 5.0f, -8.0f } } },
        { "tilts keep their offset", tiltLink, true, 1.5f, 0.0f, { { 'A', 2.0, 2.0f, 0.5f }, { 'B', -6.0, -4.5f, -6.0f } } },
        { "a tilt stops at its limit", tiltLink, true, 5.0f, 0.0f, { { 'B', 2.0, 6.0f, 2.0f }, { 'B', 0.0, 4.0f, 0.0f } } },
        { "unlinked tilts move alone", tiltLink, false, 1.0f, -1.0f, { { 'B', 3.0, 1.0f, 3.0f } } },
    };

    for (const auto& c : cases)
    {
        // The offset is taken when the link is switched on.
        setPlain (c.pair.linkId, 0.0f);
        // Both starting values are set while the link is off, so neither one drags the other.
        setPlain (c.pair.idA, c.startA);
        setPlain (c.pair.idB, c.startB);
        // Switching the link on here fixes the offset from the two starting values.
        setPlain (c.pair.linkId, c.linked ? 1.0f : 0.0f);

        for (const auto& step : c.steps)
        {
            // The step's side picks the member pointer, and the pointer is applied to the live
            // editor.
            auto& slider = (*editor).*(step.side == 'A' ? c.pair.sliderA : c.pair.sliderB);
            // With a synchronous notification the slider's change handler, and any move of the
            // partner, have finished before the checks below run.
            slider.setValue (step.value, juce::sendNotificationSync);

            const auto where = testing::Message() << c.pair.name << ": " << c.what << ", " << step.side << " to " << step.value;
            EXPECT_NEAR (plain (c.pair.idA), step.expectedA, 1.0e-3f) << where;
            EXPECT_NEAR (plain (c.pair.idB), step.expectedB, 1.0e-3f) << where;
            // The partner slider must also show the moved value, not only the parameter behind it.
            EXPECT_NEAR ((float) ((*editor).*c.pair.sliderB).getValue(), step.expectedB, 1.0e-3f) << where;
        }
    }
}

// With A at -2 and B at 1 the offset is 3, so a host move of A to -3 must bring B to 0.
TEST_F (EditorLinks, HostAutomationOfOneSideMovesThePartnerToo)
{
    for (const auto* pair : { &volumeLink, &tiltLink })
    {
        setPlain (pair->idA, -2.0f);
        setPlain (pair->idB, 1.0f);
        setPlain (pair->linkId, 1.0f);

        setPlain (pair->idA, -3.0f);
        EXPECT_NEAR (plain (pair->idB), 0.0f, 1.0e-3f) << pair->name;
        EXPECT_NEAR ((float) ((*editor).*(pair->sliderB)).getValue(), 0.0f, 1.0e-3f) << pair->name;

        // The link is switched off so that the next pair's setup does not move this pair.
        setPlain (pair->linkId, 0.0f);
    }
}

// Before loading, the tilt link is on with an offset of 5. The preset's own values, 1.5 and 0,
// must arrive unshifted by that link.
TEST_F (EditorLinks, AFactoryPresetKeepsTheTiltsItSets)
{
    setPlain (Ids::tiltA, -2.0f);
    setPlain (Ids::tiltB, 3.0f);
    setPlain (Ids::tiltLink, 1.0f);

    juce::String error;
    // The preset is taken by bank and index, and on failure the out-parameter holds the reason
    // printed by the assertion.
    ASSERT_TRUE (processor.loadFactoryPreset (0, 0, &error)) << error;

    EXPECT_FLOAT_EQ (plain (Ids::tiltA), 1.5f);
    EXPECT_FLOAT_EQ (plain (Ids::tiltB), 0.0f);
    EXPECT_FLOAT_EQ ((float) editor->tiltASlider.getValue(), 1.5f);
    EXPECT_FLOAT_EQ ((float) editor->tiltBSlider.getValue(), 0.0f);
}

TEST_F (EditorLinks, ARestoredStateKeepsBothSidesOfEachLink)
{
    TempFolder otherData;
    // A second processor with its own data folder produces the state blob, so its values cannot
    // come from the fixture's processor.
    HollvaneAudioProcessor saved { otherData.get() };
    const std::pair<const char*, float> stored[] = {
        { Ids::tiltLink, 1.0f }, { Ids::tiltA, 1.5f }, { Ids::tiltB, 0.0f },
        { Ids::levelLink, 1.0f }, { Ids::levelA, -6.0f }, { Ids::levelB, 3.0f },
    };

    for (const auto& [id, value] : stored)
        harness::setPlain (saved, id, value);

    juce::MemoryBlock blob;
    saved.getStateInformation (blob);

    // The open editor's links are on, with other offsets.
    setPlain (Ids::tiltA, -4.0f);
    setPlain (Ids::levelA, 2.0f);
    setPlain (Ids::tiltLink, 1.0f);
    setPlain (Ids::levelLink, 1.0f);

    // The blob is restored while both links in the open editor are on with different offsets.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());

    for (const auto& [id, value] : stored)
        EXPECT_FLOAT_EQ (plain (id), value) << id;

    // And the restored offsets are the ones the links hold from now on.
    editor->levelBSlider.setValue (4.0, juce::sendNotificationSync);
    // The restored level offset is B - A = 9, so moving B to 4 sets A to -5. An offset kept from
    // before the restore would give a different value.
    EXPECT_NEAR (plain (Ids::levelA), -5.0f, 1.0e-3f);
}

TEST_F (EditorLinks, APartnerMovesInsideAGestureOfItsOwnNeverNestedInAnOpenOne)
{
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    setPlain (Ids::levelLink, 1.0f);
    const int indexA = indexOf (processor, Ids::levelA);
    const int indexB = indexOf (processor, Ids::levelB);

    {
        // Host automation of A: B follows in a gesture of its own.
        HostLog log (processor);
        setPlain (Ids::levelA, -4.0f);
        EXPECT_GE (log.count (HostLog::Kind::change, indexB), 1);
        // B's changes caused by host automation of A must each lie inside one begin/end gesture
        // for B.
        EXPECT_TRUE (log.changesInsideSingleGestures (indexB));
    }

    {
        // A dragged by the user: A in the drag's gesture, B in its own.
        HostLog log (processor);
        // The slider is dragged sideways by 25 pixels in two moves and released, which makes a
        // full user gesture on A.
        const auto centre = mouse.centreOf (editor->levelASlider);
        mouse.down (centre);
        mouse.drag (centre + juce::Point<float> (10.0f, 0.0f));
        mouse.drag (centre + juce::Point<float> (25.0f, 0.0f));
        mouse.up (centre + juce::Point<float> (25.0f, 0.0f));

        EXPECT_GE (log.count (HostLog::Kind::change, indexA), 1);
        EXPECT_GE (log.count (HostLog::Kind::change, indexB), 1);
        EXPECT_TRUE (log.changesInsideSingleGestures (indexA));
        EXPECT_TRUE (log.changesInsideSingleGestures (indexB));
    }

    {
        // B held by the user while the host moves A: B's open gesture is used.
        const auto centreB = mouse.centreOf (editor->levelBSlider);
        // While the button is held on B, B's gesture stays open until the release.
        mouse.down (centreB);

        HostLog log (processor);
        setPlain (Ids::levelA, -1.0f);
        EXPECT_GE (log.count (HostLog::Kind::change, indexB), 1);
        // No second begin is sent for B because its change reuses the gesture that is already
        // open.
        EXPECT_EQ (log.count (HostLog::Kind::begin, indexB), 0);

        mouse.up (centreB);
        EXPECT_EQ (log.count (HostLog::Kind::end, indexB), 1);
    }

    pump (50);
}

TEST_F (EditorLinks, ClosingTheWindowDuringADragEndsTheHostGesture)
{
    const int refine = indexOf (processor, Ids::refine);
    HostLog log (processor);

    {
        const OnScreen shown (*editor);
        PeerMouse mouse (*editor);
        const auto centre = mouse.centreOf (editor->refineSlider);
        mouse.down (centre);
        mouse.drag (centre + juce::Point<float> (0.0f, -30.0f));
        // The drag must have opened exactly one gesture before the window goes away.
        ASSERT_EQ (log.count (HostLog::Kind::begin, refine), 1);
    }

    // The window closes while the button is still down, with the gesture still open.
    closeEditor();
    EXPECT_EQ (log.count (HostLog::Kind::end, refine), 1);
    EXPECT_TRUE (log.changesInsideSingleGestures (refine));

    // The next editor's drag starts a fresh gesture (a second begin without
    // an end in between would trip JUCE's gesture check).
    openEditor();
    const OnScreen shown (*editor);
    PeerMouse mouse (*editor);

    // The button of the closed window's drag goes up first, away from any
    // control, as the user's hand would; until then JUCE's mouse source may
    // still count it as held and take the next press for a drag.
    mouse.up ({ 5.0f, 5.0f });

    const auto centre = mouse.centreOf (editor->refineSlider);
    mouse.down (centre);
    mouse.drag (centre + juce::Point<float> (0.0f, -30.0f));
    mouse.up (centre + juce::Point<float> (0.0f, -30.0f));

    // The log spans both editors, so a fresh begin and end on the second editor make two of each.
    EXPECT_EQ (log.count (HostLog::Kind::begin, refine), 2);
    EXPECT_EQ (log.count (HostLog::Kind::end, refine), 2);
    EXPECT_TRUE (log.changesInsideSingleGestures (refine));
}
