/*
 * Exercises the editor's preset panel from the outside, the way a user drives it: tabs and load
 * targets, factory and user rows, the faded and deferred load, failed loads and saves, save mode
 * with its keys, the layout at fixed sizes, button shading and snapshots in both skins. Every test
 * uses the PresetPanelTest fixture, which builds a processor and an editor over it. The helpers
 * find the panel's parts by type, by text or, for the status line, by colour. Playback feeds
 * blocks of audio through the processor while a load waits. waitForLoad pumps the message loop
 * until the panel is no longer shown disabled.
 */
#include "engine/Parameters.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/FreshHome.h"
#include "support/Panels.h"
#include "support/Pixels.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "ui/PresetPanel.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

using namespace hollvane;

namespace
{
    // Sample rate for prepareToPlay and for the IR written in the snapshot test; the fade length
    // below is counted at this rate.
    constexpr double rate = 48000.0;
    // The tests check that the last sample of a block this long is already silent, or already back
    // at full level.
    constexpr int fadeSamples = 288; // 6 ms at 48 kHz

    // Reads the parameter in its own units, such as a width of 50.0 or a level of -3.0, rather
    // than its normalised 0 to 1 value, so values can be compared with what harness::setPlain
    // wrote.
    float plain (HollvaneAudioProcessor& p, const char* id)
    {
        return p.parameters.getRawParameterValue (id)->load();
    }

    /** The list of rows: the panel's own viewport (its name field has one too). */
    juce::Viewport& listOf (PresetPanel& panel)
    {
        // Only the panel's direct children are searched, so the Viewport nested inside the name
        // field's TextEditor is never matched. The first Viewport found is taken as the list.
        for (auto* child : panel.getChildren())
            if (auto* viewport = dynamic_cast<juce::Viewport*> (child))
                return *viewport;

        // Throwing, rather than returning a dangling reference, makes a panel without a list end
        // the test with this message.
        throw std::runtime_error ("no list");
    }

    /** The rows in the panel's list, top to bottom. */
    std::vector<PresetButton*> rowsOf (PresetPanel& panel)
    {
        // Searches the viewed component, which is the scrolling content holding the rows, so rows
        // are found whatever the scroll position.
        return panels::allOfType<PresetButton> (*listOf (panel).getViewedComponent());
    }

    // Kept in the same order as rowsOf, so element 0 is the top row's text.
    juce::StringArray rowTexts (PresetPanel& panel)
    {
        juce::StringArray texts;

        for (auto* row : rowsOf (panel))
            texts.add (row->getButtonText());

        return texts;
    }

    // Returns the first row whose text matches exactly, or nullptr; clickRow turns nullptr into an
    // exception.
    PresetButton* rowNamed (PresetPanel& panel, const juce::String& text)
    {
        for (auto* row : rowsOf (panel))
            if (row->getButtonText() == text)
                return row;

        return nullptr;
    }

    juce::TextEditor& nameFieldOf (PresetPanel& panel)
    {
        // The first TextEditor under the panel is taken as the name field. at(0) throws
        // std::out_of_range when there is none, instead of dereferencing nothing.
        return *panels::allOfType<juce::TextEditor> (panel).at (0);
    }

    /** The status line as drawn, or nothing when none is drawn. */
    std::optional<PresetPanel::PaintedText> statusLine (const PresetPanel& panel)
    {
        // The status line is identified only by its orange colour, so the panel title and the LOAD
        // TO caption are skipped. The first orange text wins.
        for (const auto& t : panel.paintedTexts())
            if (t.colour == juce::Colour (0xffffa62b))
                return t;

        return std::nullopt;
    }

    /** Audio through the processor, block by block, as a host drives it. */
    class Playback
    {
    public:
        // Holds only a reference, so the processor must outlive the Playback object.
        explicit Playback (HollvaneAudioProcessor& p) : processor (p) {}

        /** Runs n samples of a steady 0.5 input and gives back the output. */
        juce::AudioBuffer<float> play (int n)
        {
            // Always stereo: both channels carry the same steady input, so a silent or unchanged
            // output shows on either channel.
            juce::AudioBuffer<float> audio (2, n);

            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (audio.getWritePointer (c), input, n);

            // The buffer is processed in place, so what comes back is the output heard for this
            // block.
            harness::process (processor, audio);
            return audio;
        }

        // With no IR loaded and the output ramp at full, the peak of the output equals this value
        // exactly.
        static constexpr float input = 0.5f;

    private:
        HollvaneAudioProcessor& processor;
    };

    // A negative n means up to the end of the buffer. For example, peakOf (block of 288, 287)
    // gives n = 288 - 287 = 1, so only the last sample is looked at.
    float peakOf (const juce::AudioBuffer<float>& audio, int start = 0, int n = -1)
    {
        if (n < 0)
            n = audio.getNumSamples() - start;

        // Takes the larger of the two channels' magnitudes, so a sound left on either channel
        // counts.
        return std::max (audio.getMagnitude (0, start, n), audio.getMagnitude (1, start, n));
    }

    class PresetPanelTest : public testing::Test
    {
    protected:
        // The editor is released before the fixture's members are destroyed, while the processor
        // it points at still exists.
        void TearDown() override { editor.reset(); }

        // The panel is a member of the editor, so this reference is only valid while the editor
        // exists.
        PresetPanel& panel() { return editor->presetPanel; }

        // Clicks the editor's own buttons, which open the panel in list mode or save mode.
        void pressPresets() { panels::click (editor->presetsButton); }
        void pressSavePreset() { panels::click (editor->savePresetButton); }

        /** From a row click to the end of the load it asked for, the panel
            is shown disabled. */
        bool loadWaiting() { return panel().isVisible() && ! panel().isEnabled(); }

        // Finds the button by the text it shows, so the same component can be found under CANCEL
        // or CLOSE, depending on the mode.
        juce::TextButton& buttonOf (const juce::String& text) { return panels::buttonShowing (panel(), text); }
        void clickButton (const juce::String& text) { panels::click (buttonOf (text)); }

        // Throws when no row has this text, so a missing row stops the test instead of clicking
        // nothing.
        void clickRow (const juce::String& text)
        {
            auto* row = rowNamed (panel(), text);

            if (row == nullptr)
                throw std::runtime_error (("no row " + text).toStdString());

            panels::click (*row);
        }

        /** Runs the message loop (and the audio, if asked) until the load
            that a row click asked for has run, at most two seconds. */
        void waitForLoad (Playback* playback = nullptr, bool* silentMeanwhile = nullptr)
        {
            // Two seconds of wall-clock time, measured on the millisecond counter.
            const auto deadline = juce::Time::getMillisecondCounter() + 2000;

            // Ends as soon as the panel is hidden or enabled again, or when the deadline passes.
            while (loadWaiting() && juce::Time::getMillisecondCounter() < deadline)
            {
                panels::pump (2);

                // loadWaiting is checked again after pumping: once the load has run, no more audio
                // is played, so the silence check covers only the wait itself.
                if (playback != nullptr && loadWaiting())
                {
                    // 96 samples is 2 ms at 48 kHz.
                    const auto out = playback->play (96);

                    // Any non-zero output clears the caller's flag; the caller has to set it to
                    // true beforehand.
                    if (silentMeanwhile != nullptr && peakOf (out) != 0.0f)
                        *silentMeanwhile = false;
                }
            }

            // ASSERT in a void helper returns from the helper only, so the calling test goes on
            // after recording the failure.
            ASSERT_FALSE (loadWaiting()) << "the load never ran";
        }

        // Members are built in declaration order: the home and the common data folder exist before
        // the processor that uses them, and the editor is built over the processor.
        FreshHome home;
        TempFolder commonData;
        HollvaneAudioProcessor processor { commonData.get() };
        std::unique_ptr<HollvaneAudioProcessorEditor> editor = std::make_unique<HollvaneAudioProcessorEditor> (processor);
        // Declared last, so it is the first of the members to be destroyed.
        panels::DarkSkinAfterwards darkSkin;
    };
} // namespace

//==============================================================================
TEST_F (PresetPanelTest, TabsAndTargetFollowTheClicksAndEveryOpeningStartsOnFactoryWithSlotA)
{
    // Collects each report from the panel as a pair of (row index, slot), with slot 0 for A and 1
    // for B.
    std::vector<std::pair<int, int>> chosen;
    // The bare panel: what it reports, without the editor's loads.
    panel().onFactoryPresetChosen = [&chosen] (int index, int slot) { chosen.emplace_back (index, slot); };
    // The factory tab is the only one with rows to click here, so any user report fails the test.
    panel().onUserPresetChosen = [] (const juce::File&) { FAIL() << "no user row to click"; };

    // Each step names an action and the toggle states, target visibility, first row text and row
    // count expected after it.
    struct Step
    {
        const char* action;
        bool factoryOn, userOn, slotAOn, slotBOn, targetsShown;
        const char* firstRow;
        int rowCount;
    };

    // A row action clicks the row at that zero-based index. The USER tab hides the target buttons
    // but keeps SLOT B toggled, and FACTORY shows them again.
    const Step steps[] = {
        { "PRESETS", true,  false, true,  false, true,  "AQUA",            30 },
        { "SLOT B",  true,  false, false, true,  true,  "AQUA",            30 },
        { "USER",    false, true,  false, true,  false, "NO USER PRESETS", 1 },
        { "FACTORY", true,  false, false, true,  true,  "AQUA",            30 },
        { "FACTORY", true,  false, false, true,  true,  "AQUA",            30 }, // the selected tab stays on
        { "SLOT B",  true,  false, false, true,  true,  "AQUA",            30 }, // the selected target stays on
        { "row 3",   true,  false, false, true,  true,  "AQUA",            30 },
        { "SLOT A",  true,  false, true,  false, true,  "AQUA",            30 },
        { "SLOT A",  true,  false, true,  false, true,  "AQUA",            30 },
        { "row 29",  true,  false, true,  false, true,  "AQUA",            30 },
        { "SLOT B",  true,  false, false, true,  true,  "AQUA",            30 },
        { "PRESETS", true,  false, true,  false, true,  "AQUA",            30 }, // a new opening: back to A
    };

    for (const auto& step : steps)
    {
        const juce::String action (step.action);

        // PRESETS goes through the editor's button; every other action except a row click is a
        // panel button found by its text.
        if (action == "PRESETS")
            pressPresets();
        else if (action.startsWith ("row "))
            panels::click (*rowsOf (panel()).at ((size_t) action.fromFirstOccurrenceOf (" ", false, false).getIntValue()));
        else
            clickButton (action);

        // Set after the action, so each failure below names the step it came from.
        SCOPED_TRACE (action);
        EXPECT_TRUE (panel().isVisible());
        EXPECT_EQ (buttonOf ("FACTORY").getToggleState(), step.factoryOn);
        EXPECT_EQ (buttonOf ("USER").getToggleState(), step.userOn);
        EXPECT_EQ (buttonOf ("SLOT A").getToggleState(), step.slotAOn);
        EXPECT_EQ (buttonOf ("SLOT B").getToggleState(), step.slotBOn);
        EXPECT_EQ (buttonOf ("SLOT A").isVisible(), step.targetsShown);
        EXPECT_EQ (buttonOf ("SLOT B").isVisible(), step.targetsShown);
        EXPECT_EQ (rowsOf (panel()).size(), (size_t) step.rowCount);
        EXPECT_EQ (rowTexts (panel())[0], step.firstRow);
    }

    // The slot is read when the row is clicked, not when the rows were built.
    const std::vector<std::pair<int, int>> expected { { 3, 1 }, { 29, 0 } };
    // Row 3 was clicked while SLOT B was selected, and row 29 after switching back to SLOT A. The
    // slot is taken when the row is clicked.
    EXPECT_EQ (chosen, expected);
}

TEST_F (PresetPanelTest, ThirtyFactoryRowsScrollAndEveryTabChangeGoesBackToTheTop)
{
    // Enough user presets that the user list scrolls too.
    for (int i = 1; i <= 12; ++i)
        ASSERT_TRUE (processor.savePreset ("User " + juce::String (i), nullptr));

    // The rows are built fresh when the panel opens, so the twelve presets saved before this point
    // are all listed.
    pressPresets();

    const auto rows = rowsOf (panel());
    // Exactly 30 factory rows, in the order factoryPresetNames gives.
    ASSERT_EQ (rows.size(), 30u);
    EXPECT_EQ (rowTexts (panel()), processor.factoryPresetNames());

    for (size_t i = 0; i < rows.size(); ++i)
    {
        // Rows are 30 high on a 35 pitch, so row i starts at y = 35 * i; for example, row 29
        // starts at 1015.
        EXPECT_EQ (rows[i]->getBounds(), juce::Rectangle<int> (0, 35 * (int) i, 304, 30)) << i;
        EXPECT_EQ (rows[i]->getTooltip(), "Built-in Ondrel factory preset") << i;
        EXPECT_TRUE (rows[i]->isEnabled()) << i;
    }

    auto& list = listOf (panel());
    // 30 rows at 35 pixels make 1050 of content, more than the 286-pixel list, so only the
    // vertical scroll bar shows.
    EXPECT_EQ (list.getViewedComponent()->getBounds().getHeight(), 30 * 35);
    EXPECT_TRUE (list.isVerticalScrollBarShown());
    EXPECT_FALSE (list.isHorizontalScrollBarShown());

    // Each tab click resets the scroll, even a click on the tab already selected.
    for (const char* tab : { "USER", "USER", "FACTORY", "FACTORY" })
    {
        list.setViewPosition (0, 400);
        // Checks that the scroll really moved, so the reset to 0 afterwards proves something.
        ASSERT_GT (list.getViewPositionY(), 0);
        clickButton (tab);
        EXPECT_EQ (list.getViewPositionY(), 0) << tab;
    }

    list.setViewPosition (0, 400);
    // Reopening the panel also returns the list to the top.
    pressPresets();
    EXPECT_EQ (list.getViewPositionY(), 0);
}

TEST_F (PresetPanelTest, AnEmptyUserTabShowsOneDisabledRowThatDoesNothing)
{
    bool chosen = false;
    panel().onUserPresetChosen = [&chosen] (const juce::File&) { chosen = true; };

    pressPresets();
    clickButton ("USER");

    const auto rows = rowsOf (panel());
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0]->getButtonText(), "NO USER PRESETS");
    EXPECT_FALSE (rows[0]->isEnabled());
    EXPECT_TRUE (rows[0]->getTooltip().isEmpty());
    // The single placeholder row makes the content exactly one 35-pixel pitch high.
    EXPECT_EQ (listOf (panel()).getViewedComponent()->getHeight(), 35);

    // Clicking the disabled row starts nothing: no report, no disabled panel, and the output ramp
    // stays at full.
    panels::click (*rows[0]);
    EXPECT_FALSE (chosen);
    EXPECT_FALSE (loadWaiting());
    EXPECT_EQ (processor.getOutputRampTarget(), 1.0f);
}

TEST_F (PresetPanelTest, UserRowsNameTheirFilesAndHandOverTheFileClicked)
{
    // Saved out of order, so the listing order below comes from the panel, not from the order of
    // saving.
    for (const char* name : { "Preset 10", "Preset 2", "Zed", "alpha" })
        ASSERT_TRUE (processor.savePreset (name, nullptr));

    std::vector<juce::File> chosen;
    pressPresets();
    // Installed after the panel opens and before the USER tab builds its rows; the click below
    // still reaches it.
    panel().onUserPresetChosen = [&chosen] (const juce::File& f) { chosen.push_back (f); };
    clickButton ("USER");

    // Numbers inside names sort by value (2 before 10), and capitalised names come before
    // lower-case ones.
    EXPECT_EQ (rowTexts (panel()), juce::StringArray ({ "Preset 2", "Preset 10", "Zed", "alpha" }));

    for (auto* row : rowsOf (panel()))
        EXPECT_EQ (row->getTooltip(), "User preset with embedded IR");

    clickRow ("Zed");
    ASSERT_EQ (chosen.size(), 1u);
    EXPECT_EQ (chosen[0], presetsFolder().getChildFile ("Zed.hvpreset"));
}

//==============================================================================
TEST_F (PresetPanelTest, AUserPresetLoadsUnderTheOutputFadeAsHeard)
{
    // Blocks of 96 samples, so the 30 ms wait comes out as a whole number of blocks.
    processor.prepareToPlay (rate, 96);
    Playback playback (processor);

    // The test holds the load's wait open for as long as it looks, so that
    // no turn of the message loop (a click's handling runs one) can end it
    // early, however slowly the machine runs.
    std::vector<int> waits;
    std::function<void()> endOfWait;
    // Replaces the load's timer: the delay asked for is recorded and the callback is kept, so the
    // load runs only when the test calls endOfWait.
    editor->getPresetActions().setDeferral ([&] (int milliseconds, std::function<void()> callback)
    {
        waits.push_back (milliseconds);
        endOfWait = std::move (callback);
    });

    // The values the preset stores; the meanwhile values all differ from them, so a load that ran
    // shows in every parameter.
    const std::pair<const char*, float> saved[] = { { ParamIds::refine, 0.5f }, { ParamIds::width, 50.0f }, { ParamIds::levelA, -3.0f } };
    const std::pair<const char*, float> meanwhile[] = { { ParamIds::refine, 1.8f }, { ParamIds::width, 100.0f }, { ParamIds::levelA, 0.0f } };

    for (const auto& [id, value] : saved)
        harness::setPlain (processor, id, value);

    // The preset captures the saved values, before the meanwhile values overwrite them.
    ASSERT_TRUE (processor.savePreset ("Quiet Room", nullptr));

    for (const auto& [id, value] : meanwhile)
        harness::setPlain (processor, id, value);

    // No IR loaded: the input passes unchanged but for the output fade.
    EXPECT_EQ (peakOf (playback.play (96)), Playback::input);

    pressPresets();
    clickButton ("USER");
    clickRow ("Quiet Room");

    // The load waits 30 ms.
    ASSERT_EQ (waits, std::vector<int> { 30 });
    // A single click starts both the disabled panel and the fade, before any audio is played.
    ASSERT_TRUE (loadWaiting());
    // The ramp target drops to silence at once on the click, not when the load runs.
    EXPECT_EQ (processor.getOutputRampTarget(), 0.0f);
    EXPECT_FALSE (panel().isEnabled());
    EXPECT_TRUE (panel().isVisible());

    // Down to silence within 6 ms of audio, falling all the way.
    const auto fade = playback.play (fadeSamples);
    // Starts almost at full input, is still above 0.2 halfway through, and both channels reach
    // exact zero by the last of the 288 samples.
    EXPECT_GT (fade.getSample (0, 0), 0.49f);
    EXPECT_GT (fade.getSample (0, fadeSamples / 2), 0.2f);
    EXPECT_EQ (fade.getSample (0, fadeSamples - 1), 0.0f);
    EXPECT_EQ (fade.getSample (1, fadeSamples - 1), 0.0f);

    // The disabled panel takes no clicks while the load waits.
    clickButton ("FACTORY");
    // USER is still the toggled tab, so the click on FACTORY was ignored.
    EXPECT_TRUE (buttonOf ("USER").getToggleState());

    // Nothing is loaded before the wait is over, and the output stays silent
    // for all of it.
    for (const auto& [id, value] : meanwhile)
        EXPECT_FLOAT_EQ (plain (processor, id), value) << id;

    // 30 * 48000 / 1000 / 96 gives 1440 / 96 = 15 blocks, which covers the whole 30 ms wait.
    for (int block = 0; block < 30 * (int) rate / 1000 / 96; ++block)
        EXPECT_EQ (peakOf (playback.play (96)), 0.0f) << "block " << block << " of the wait";

    ASSERT_TRUE (loadWaiting());
    // Runs the deferred load directly, in place of a timer firing.
    endOfWait();

    for (const auto& [id, value] : saved)
        EXPECT_NEAR (plain (processor, id), value, 1.0e-4f) << id;

    // After the load, the ramp returns to full, and the panel closes and is enabled again.
    EXPECT_EQ (processor.getOutputRampTarget(), 1.0f);
    EXPECT_FALSE (panel().isVisible());
    EXPECT_TRUE (panel().isEnabled());

    // Back at full level within 6 ms.
    const auto back = playback.play (fadeSamples + 96);
    // The fade in starts from silence; from sample 288 on, both the peak and the minimum of the
    // last 96 samples equal the input, so the whole tail is at full level.
    EXPECT_LT (back.getSample (0, 0), 0.01f);
    EXPECT_EQ (peakOf (back, fadeSamples), Playback::input);
    EXPECT_EQ (back.findMinMax (0, fadeSamples, 96).getStart(), Playback::input);
    // The load asked for exactly one deferral, including after the fade back in.
    EXPECT_EQ (waits.size(), 1u);
}

TEST_F (PresetPanelTest, AFactoryRowWithSlotBLoadsIntoSlotBAndIsHeard)
{
    // Blocks of 256 samples; the real deferral timer is used here, through the message loop.
    processor.prepareToPlay (rate, 256);
    Playback playback (processor);

    pressPresets();
    clickButton ("SLOT B");
    clickRow ("BLACK");

    EXPECT_EQ (processor.getOutputRampTarget(), 0.0f);
    EXPECT_FALSE (panel().isEnabled());
    // The block is 288 samples long, and only its last sample is checked, which must already be
    // silent.
    EXPECT_EQ (peakOf (playback.play (fadeSamples), fadeSamples - 1), 0.0f);

    // Waits for the real timer instead of a test-held deferral.
    waitForLoad();

    // The load targeted slot B only, so slot A stays empty.
    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
    EXPECT_TRUE (processor.getSlotInfo (1).loaded);
    EXPECT_EQ (processor.getSlotInfo (1).fileName, "BLACK.wav");
    // The parameters come from the factory preset's own values.
    EXPECT_NEAR (plain (processor, ParamIds::refine), 1.66f, 1.0e-3f);
    EXPECT_EQ (plain (processor, ParamIds::blend), 1.0f);
    EXPECT_EQ (processor.getOutputRampTarget(), 1.0f);
    EXPECT_FALSE (panel().isVisible());
    EXPECT_TRUE (panel().isEnabled());

    // The cabinet is heard once its engines have taken the new IR.
    harness::settle (processor, 0.5);
    // Output above 0.01 after settling shows the slot B IR is heard.
    EXPECT_GT (peakOf (playback.play (2048)), 0.01f);
}

TEST_F (PresetPanelTest, AFailedLoadSaysWhyInCapitalsFadesBackInAndStaysOpen)
{
    struct Case
    {
        const char* what;
        std::function<void()> obstruct;
        const char* tab;
        const char* row;
        const char* status;
    };

    // Each case breaks the load after the rows are listed: the user file is deleted, or a plain
    // file is created where the factory IR cache folder goes.
    const Case cases[] = {
        { "preset file deleted after listing", [] { presetsFolder().getChildFile ("Gone.hvpreset").deleteFile(); },
          "USER", "Gone", "PRESET FILE NOT FOUND" },
        { "factory cache folder blocked by a file", [] { factoryIrCacheFolder().create(); },
          "FACTORY", "AQUA", "COULD NOT CREATE FACTORY IR CACHE" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Saved in every round, so the USER tab has a Gone row to click whichever case runs.
        ASSERT_TRUE (processor.savePreset ("Gone", nullptr));

        pressPresets();
        clickButton (c.tab);
        // Applied after the tab click, so the rows already exist when the load's input goes wrong.
        c.obstruct();
        clickRow (c.row);
        // Even a load that will fail starts the fade on the click.
        EXPECT_EQ (processor.getOutputRampTarget(), 0.0f);

        waitForLoad();

        // The status is checked twice: as the panel holds it and as the orange line it paints.
        EXPECT_EQ (panel().getStatusText(), c.status);
        const auto status = statusLine (panel());
        ASSERT_TRUE (status.has_value());
        EXPECT_EQ (status->text, c.status);

        // A failed load fades back in and leaves the panel open and enabled on the same tab.
        EXPECT_EQ (processor.getOutputRampTarget(), 1.0f);
        EXPECT_TRUE (panel().isVisible());
        EXPECT_TRUE (panel().isEnabled());
        EXPECT_TRUE (buttonOf (c.tab).getToggleState());

        // Changing tab keeps the status; a new opening clears it.
        clickButton (juce::String (c.tab) == "USER" ? "FACTORY" : "USER");
        EXPECT_EQ (panel().getStatusText(), c.status);
        // Reopening the panel clears the status and stops it being painted.
        pressPresets();
        EXPECT_TRUE (panel().getStatusText().isEmpty());
        EXPECT_FALSE (statusLine (panel()).has_value());

        // Removes the blocking file left by the second case, so the factory cache can be created
        // again.
        factoryIrCacheFolder().deleteRecursively();
    }
}

TEST_F (PresetPanelTest, ClosingTheEditorDuringTheWaitDropsTheLoadButNotTheSound)
{
    processor.prepareToPlay (rate, 96);
    Playback playback (processor);

    // The preset stores a width of 40, and the live value is then moved to 100, so a load would
    // show as 40.
    harness::setPlain (processor, ParamIds::width, 40.0f);
    ASSERT_TRUE (processor.savePreset ("Narrow", nullptr));
    harness::setPlain (processor, ParamIds::width, 100.0f);

    pressPresets();
    clickButton ("USER");
    clickRow ("Narrow");
    ASSERT_EQ (processor.getOutputRampTarget(), 0.0f);
    EXPECT_EQ (peakOf (playback.play (fadeSamples), fadeSamples - 1), 0.0f);

    // Destroying the editor cuts the wait short: the ramp returns to full at once.
    editor.reset(); // the host closes the editor window

    EXPECT_EQ (processor.getOutputRampTarget(), 1.0f);
    // Runs the message loop long enough for a deferred load to fire; the width still at 100 shows
    // the load never ran.
    panels::pump (100);
    EXPECT_EQ (plain (processor, ParamIds::width), 100.0f);

    const auto back = playback.play (fadeSamples + 96);
    // From sample 288 on, the output is back at full input.
    EXPECT_EQ (peakOf (back, fadeSamples), Playback::input);
}

//==============================================================================
TEST_F (PresetPanelTest, SavingListsTheNewPresetAndOpensTheFactoryList)
{
    pressSavePreset();
    ASSERT_TRUE (panel().isSaveMode());
    // In save mode, the button named CLOSE shows CANCEL; after a save it shows CLOSE again.
    EXPECT_EQ (buttonOf ("CANCEL").getName(), "CLOSE");
    EXPECT_FALSE (buttonOf ("FACTORY").isVisible());

    auto& name = nameFieldOf (panel());
    EXPECT_TRUE (name.isVisible());
    EXPECT_TRUE (name.isEmpty());

    // Blank names do nothing at all.
    for (const char* blank : { "", "   " })
    {
        // Empty and all-space names are both refused without a status, and not even the presets
        // folder gets created.
        name.setText (blank);
        clickButton ("SAVE");
        EXPECT_TRUE (panel().isSaveMode()) << "'" << blank << "'";
        EXPECT_TRUE (panel().getStatusText().isEmpty());
        EXPECT_FALSE (presetsFolder().exists());
    }

    // Surrounding spaces are trimmed, so the file is Clean Lead.hvpreset.
    name.setText ("  Clean Lead ");
    clickButton ("SAVE");

    EXPECT_TRUE (presetsFolder().getChildFile ("Clean Lead.hvpreset").existsAsFile());
    // A successful save leaves save mode for the list, on FACTORY with SLOT A and no status.
    EXPECT_FALSE (panel().isSaveMode());
    EXPECT_TRUE (panel().isVisible());
    EXPECT_TRUE (buttonOf ("FACTORY").getToggleState());
    EXPECT_TRUE (buttonOf ("SLOT A").getToggleState());
    EXPECT_TRUE (panel().getStatusText().isEmpty());
    EXPECT_EQ (buttonOf ("CLOSE").getName(), "CLOSE");

    clickButton ("USER");
    EXPECT_EQ (rowTexts (panel()), juce::StringArray ({ "Clean Lead" }));

    // A new save mode starts empty.
    pressSavePreset();
    EXPECT_TRUE (nameFieldOf (panel()).isEmpty());
}

TEST_F (PresetPanelTest, ReturnSavesAndEscapeCloses)
{
    pressSavePreset();
    auto& name = nameFieldOf (panel());
    name.setText ("Keys");
    // Return in the name field saves the same way the SAVE button does.
    panels::press (name, juce::KeyPress::returnKey);

    EXPECT_TRUE (presetsFolder().getChildFile ("Keys.hvpreset").existsAsFile());
    EXPECT_FALSE (panel().isSaveMode());

    pressSavePreset();
    name.setText ("Never");
    // Escape hides the whole panel and writes nothing.
    panels::press (name, juce::KeyPress::escapeKey);

    EXPECT_FALSE (panel().isVisible());
    EXPECT_FALSE (presetsFolder().getChildFile ("Never.hvpreset").exists());

    // CLOSE hides the list the same way.
    pressPresets();
    clickButton ("CLOSE");
    EXPECT_FALSE (panel().isVisible());
}

TEST_F (PresetPanelTest, AFailedSaveSaysWhyInCapitalsAndKeepsTheName)
{
    struct Case { const char* what; std::function<void()> obstruct; const char* status; };
    // The first case puts a file where the presets folder goes; the second creates a folder named
    // Lead.hvpreset, by creating a file inside it.
    const Case cases[] = {
        { "presets folder is a file", [] { presetsFolder().create(); }, "COULD NOT CREATE PRESET FOLDER" },
        { "preset file is a folder", [] { presetsFolder().getChildFile ("Lead.hvpreset").getChildFile ("keep").create(); },
          "COULD NOT SAVE PRESET" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a removed presets folder, so one case's obstruction does not leak
        // into the next.
        presetsFolder().deleteRecursively();
        c.obstruct();

        pressSavePreset();
        nameFieldOf (panel()).setText ("Lead");
        clickButton ("SAVE");

        EXPECT_TRUE (panel().isSaveMode());
        // A failed save stays in save mode and keeps the typed name.
        EXPECT_EQ (nameFieldOf (panel()).getText(), "Lead");
        EXPECT_EQ (panel().getStatusText(), c.status);

        const auto status = statusLine (panel());
        ASSERT_TRUE (status.has_value());
        // The save box is 178 high from y 411, so the status starts 58 pixels above its bottom, at
        // y = 531.
        EXPECT_EQ (status->area, juce::Rectangle<int> (338, 411 + 178 - 58, 324, 16));

        // A new save mode clears the status.
        pressSavePreset();
        EXPECT_TRUE (panel().getStatusText().isEmpty());
    }
}

//==============================================================================
TEST_F (PresetPanelTest, AtAThousandPixelsTheBoxAndItsPartsSitWhereDesigned)
{
    using R = juce::Rectangle<int>;
    const auto boundsOf = [this] (const juce::String& text) { return buttonOf (text).getBounds(); };

    // A saved preset gives the USER tab a real row instead of the placeholder.
    processor.savePreset ("Mine", nullptr);
    pressPresets();
    EXPECT_EQ (panel().getBounds(), R (0, 0, 1000, 1000));
    // A 360 by 470 box centred in 1000 pixels: x = (1000 - 360) / 2 = 320 and y = (1000 - 470) / 2
    // = 265.
    EXPECT_EQ (panel().boxBounds(), juce::Rectangle<float> (320.0f, 265.0f, 360.0f, 470.0f));
    EXPECT_EQ (boundsOf ("FACTORY"), R (344, 313, 148, 28));
    EXPECT_EQ (boundsOf ("USER"), R (508, 313, 148, 28));
    EXPECT_EQ (boundsOf ("SLOT A"), R (404, 363, 88, 26));
    EXPECT_EQ (boundsOf ("SLOT B"), R (508, 363, 88, 26));
    EXPECT_EQ (listOf (panel()).getBounds(), R (344, 401, 312, 286));
    EXPECT_EQ (boundsOf ("CLOSE"), R (452, 701, 96, 24));

    panel().setStatus ("SOMETHING WENT WRONG");
    const auto texts = panel().paintedTexts();
    // With a status set, the painted texts are the title, the LOAD TO caption and the status, in
    // that order.
    ASSERT_EQ (texts.size(), 3u);
    EXPECT_EQ (texts[0].text, "PRESETS");
    EXPECT_EQ (texts[0].area, R (320, 277, 360, 28));
    EXPECT_EQ (texts[0].fontHeight, 16.0f);
    EXPECT_EQ (texts[1].text, "LOAD TO");
    EXPECT_EQ (texts[1].area, R (320, 345, 360, 16));
    EXPECT_EQ (texts[1].fontHeight, 9.0f);
    EXPECT_EQ (texts[2].text, "SOMETHING WENT WRONG");
    EXPECT_EQ (texts[2].area, R (338, 677, 324, 16));
    EXPECT_TRUE (texts[2].fitted);

    clickButton ("USER");
    // Without the targets, the user list starts 48 pixels higher, at y 353, and grows from 286 to
    // 334 pixels.
    EXPECT_EQ (listOf (panel()).getBounds(), R (344, 353, 312, 334));
    EXPECT_EQ (panel().paintedTexts().size(), 2u); // no LOAD TO on the user tab

    pressSavePreset();
    // The save box keeps the width and is 178 high: y = (1000 - 178) / 2 = 411.
    EXPECT_EQ (panel().boxBounds(), juce::Rectangle<float> (320.0f, 411.0f, 360.0f, 178.0f));
    EXPECT_EQ (nameFieldOf (panel()).getBounds(), R (346, 479, 308, 32));
    EXPECT_EQ (boundsOf ("CANCEL"), R (346, 547, 96, 26));
    EXPECT_EQ (boundsOf ("SAVE"), R (558, 547, 96, 26));
    const auto saveTexts = panel().paintedTexts();
    ASSERT_EQ (saveTexts.size(), 2u);
    EXPECT_EQ (saveTexts[0].text, "SAVE PRESET");
    EXPECT_EQ (saveTexts[1].text, "ALL SETTINGS + LOADED IR A/B");
    EXPECT_EQ (saveTexts[1].area, R (320, 451, 360, 16));
    EXPECT_EQ (saveTexts[1].fontHeight, 9.5f);

    // A resized editor keeps the box centred at its fixed size.
    editor->setSize (700, 700);
    // At 700 pixels: x = (700 - 360) / 2 = 170 and y = (700 - 178) / 2 = 261. The name field moves
    // by the same 150 pixels, from 346, 479 to 196, 329.
    EXPECT_EQ (panel().boxBounds(), juce::Rectangle<float> (170.0f, 261.0f, 360.0f, 178.0f));
    EXPECT_EQ (nameFieldOf (panel()).getBounds(), R (196, 329, 308, 32));
}

TEST_F (PresetPanelTest, InACollapsedWindowTheBoxStaysWhole)
{
    // Collapsed at 1000 pixels the window is 640 high: the panel covers the
    // window, not the 1000-unit design grid, and centres its box there.
    editor->setPostSectionExpanded (false);
    ASSERT_EQ (editor->getLocalBounds(), juce::Rectangle<int> (0, 0, 1000, 640));

    struct Case { const char* mode; std::function<void()> open; juce::Rectangle<float> box; };
    // Centred in the 640-pixel window: (640 - 470) / 2 = 85 for the list and (640 - 178) / 2 = 231
    // for save mode.
    const Case cases[] = {
        { "list", [this] { pressPresets(); }, { 320.0f, 85.0f, 360.0f, 470.0f } },
        { "save", [this] { pressSavePreset(); }, { 320.0f, 231.0f, 360.0f, 178.0f } },
    };

    for (const auto& c : cases)
    {
        c.open();
        ASSERT_TRUE (panel().isVisible()) << c.mode;
        EXPECT_EQ (panel().getBounds(), editor->getLocalBounds()) << c.mode;

        // The box is converted from the panel's coordinates into the editor's, where the expected
        // rectangles are given.
        const auto box = editor->getLocalArea (&panel(), panel().boxBounds());
        EXPECT_EQ (box, c.box) << c.mode << ": " << box.toString();
        EXPECT_TRUE (editor->getLocalBounds().toFloat().contains (box)) << c.mode << ": " << box.toString();

        // Every visible part, and every painted text below, must lie inside the box.
        for (auto* child : panel().getChildren())
        {
            if (child->isVisible())
            {
                const auto area = editor->getLocalArea (&panel(), child->getBounds()).toFloat();
                EXPECT_TRUE (box.contains (area)) << c.mode << ": a part at " << area.toString();
            }
        }

        for (const auto& text : panel().paintedTexts())
            EXPECT_TRUE (box.contains (editor->getLocalArea (&panel(), text.area).toFloat())) << c.mode << ": " << text.text;

        // Hidden before the next case opens its own mode.
        panel().setVisible (false);
    }
}

TEST_F (PresetPanelTest, ButtonsShadeTheirStateInEachSkin)
{
    // The expected fill for each combination of toggled, enabled, highlighted, pressed and light
    // skin; the same disabled light fill appears as the loading-state pixel in the snapshot test.
    struct Case { bool toggled, enabled, highlighted, down, light; juce::uint32 fill; };
    const Case cases[] = {
        { true,  true,  false, false, false, 0xff15324a },
        { false, true,  false, false, false, 0xff121920 },
        { true,  true,  false, false, true,  0xffd9ebfb },
        { false, true,  false, false, true,  0xfff2f5f7 },
        { false, false, false, false, false, 0xff10161c }, // darker by 0.12
        { false, false, true,  true,  true,  0xffe4e9ed }, // disabled wins over the mouse
        { true,  false, false, false, true,  0xffe4e9ed },
        { false, true,  true,  false, false, 0xff232a30 }, // brighter by 0.08
        { false, true,  true,  true,  false, 0xff20262c }, // then darker by 0.08
    };

    // Compared as hex strings, so a mismatch prints both colours.
    for (const auto& c : cases)
        EXPECT_EQ (pixels::hex (PresetButton::fillColour (c.toggled, c.enabled, c.highlighted, c.down, c.light)),
                   pixels::hex (juce::Colour (c.fill)))
            << c.toggled << c.enabled << c.highlighted << c.down << c.light;
}

TEST_F (PresetPanelTest, SnapshotsInBothSkinsShowTheBoxOverTheDimmedEditor)
{
    // A loaded card beneath the veil.
    TempFolder irs;
    const auto ir = irs.get().getChildFile ("Cab 4x12 V30.wav");
    audio_files::write (ir, harness::decayingIr (4000, 1, 7), rate);
    // Puts an IR into slot A, so the editor beneath the dimmed veil shows a loaded card.
    ASSERT_TRUE (processor.loadIrFile (0, ir, nullptr, false));
    panels::pump (80);

    ASSERT_TRUE (processor.savePreset ("Crunch Room", nullptr));

    for (const bool light : { false, true })
    {
        panels::setSkin (*editor, light);
        const juce::String skin (light ? "light" : "dark");

        pressPresets();
        clickButton ("SLOT B");
        panel().setStatus ("PRESET FILE NOT FOUND");
        const auto list = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        pixels::save (list, pixels::snapshotFile ("preset-panel-list-" + skin));

        // Box fill, the toggled tab's fill, an untoggled row's fill.
        EXPECT_TRUE (pixels::near (list.getPixelAt (330, 500), juce::Colour (light ? 0xffeef2f4 : 0xff151c23))) << skin;
        // The probe points fall inside the FACTORY tab (from 344, 313) and inside the first list
        // row (from 344, 401).
        EXPECT_TRUE (pixels::near (list.getPixelAt (350, 320), juce::Colour (light ? 0xffd9ebfb : 0xff15324a))) << skin;
        EXPECT_TRUE (pixels::near (list.getPixelAt (350, 410), juce::Colour (light ? 0xfff2f5f7 : 0xff121920))) << skin;

        // The status line stays readable over a full list's last row.
        int orange = 0;

        // Scans exactly the status area painted at 338, 677, 324 by 16.
        for (int y = 677; y < 693; ++y)
            for (int x = 338; x < 662; ++x)
                if (pixels::near (list.getPixelAt (x, y), juce::Colour (0xffffa62b), 40))
                    ++orange;

        // More than 60 pixels within a tolerance of 40 of the orange must survive above the last
        // row.
        EXPECT_GT (orange, 60) << skin;

        clickButton ("USER");
        const auto user = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        pixels::save (user, pixels::snapshotFile ("preset-panel-user-" + skin));

        pressSavePreset();
        nameFieldOf (panel()).setText ("My Tone");
        const auto save = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        pixels::save (save, pixels::snapshotFile ("preset-panel-save-" + skin));
        // The probe falls inside the name field, which spans 346 to 654 across and 479 to 511
        // down.
        EXPECT_TRUE (pixels::near (save.getPixelAt (640, 484), juce::Colour (light ? 0xffe8edef : 0xff0f151b))) << skin;

        // The loading state: everything drawn disabled.
        pressPresets();
        // Disabling the panel by hand reproduces how it looks while a load waits; the row pixel
        // must then match the disabled fill from the shading table.
        panel().setEnabled (false);
        const auto loading = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        pixels::save (loading, pixels::snapshotFile ("preset-panel-loading-" + skin));
        EXPECT_TRUE (pixels::near (loading.getPixelAt (350, 410), juce::Colour (light ? 0xffe4e9ed : 0xff10161c))) << skin;
        // Enabled again, so the next skin's pass starts from an enabled panel.
        panel().setEnabled (true);
    }
}

TEST_F (PresetPanelTest, OnScreenTheNameFieldTakesTheKeyboardFocus)
{
    // Keyboard focus needs a real window that a window manager can focus, so the test is skipped
    // without one.
    if (! panels::windowManagerRunning())
        GTEST_SKIP() << "needs a display with a window manager";

    ASSERT_TRUE (panels::showFocusedOnScreen (*editor));

    pressSavePreset();

    // false asks whether the field itself holds the focus, not one of its children.
    EXPECT_TRUE (nameFieldOf (panel()).hasKeyboardFocus (false));
}
