// The editor as the user sees it, compared pixel by pixel with the reference
// pictures in tests/unit/reference: a few pictures that between them show
// every panel, both skins, both modes, the window expanded and collapsed at
// the smallest, the design and the largest width, the overlays, and the
// look-and-feel's controls at several values and sizes.
//
// Everything drawn comes from fixed state: parameter values, IR files made
// here from a fixed seed under fixed names, texts typed here; nothing of the
// clock, of chance or of this machine's paths. The components are drawn off
// screen, so no hover, focus or caret shows. When a picture changes on
// purpose, scripts/record-reference-pictures records it anew.

#include "support/AudioFiles.h"
#include "support/EditorHarness.h"
#include "support/FreshHome.h"
#include "support/Panels.h"
#include "support/ReferencePictures.h"

#include "engine/Parameters.h"

using namespace editing;
namespace Ids = hollvane::ParamIds;
using reference_pictures::matchesReference;

namespace
{
    class ReferencePictures : public EditorTest
    {
    protected:
        ReferencePictures()
        {
            processor.prepareToPlay (48000.0, 512);

            // Values away from the defaults, so that every knob, slider and
            // readout shows one of its own.
            const std::pair<const char*, float> values[] = {
                { Ids::refine, 1.3f }, { Ids::body, 0.35f }, { Ids::soul, -0.2f }, { Ids::blend, 0.3f },
                { Ids::levelA, -6.0f }, { Ids::levelB, 3.0f }, { Ids::tiltA, -1.5f }, { Ids::tiltB, 2.5f },
                { Ids::postTilt, -2.0f }, { Ids::guitarEqOn, 1.0f }, { Ids::guitarEqHp, 120.0f },
                { Ids::guitarEqLp, 6000.0f }, { Ids::guitarEq150, 6.0f }, { Ids::guitarEq250, 2.0f },
                { Ids::guitarEqLowMid, -4.0f }, { Ids::guitarEq6k, -12.0f }, { Ids::harshOn, 1.0f },
                { Ids::harshFrequency, 4500.0f }, { Ids::harshReduction, 7.5f }, { Ids::harshOctaves, 2.0f },
                { Ids::harshHfComp, 1.5f }, { Ids::palmMuteOn, 1.0f }, { Ids::palmMuteThreshold, -30.0f },
                { Ids::palmMuteRange, 9.0f }, { Ids::tiltLink, 1.0f }, { Ids::monoMaker, 120.0f },
                { Ids::width, 80.0f },
            };

            for (const auto& [id, value] : values)
                setPlain (id, value);

            publishGainReduction (processor, 6.0f); // 11 of the 22 meter cells lit
        }

        /** Writes an IR under a fixed name and loads it into a slot. */
        void loadIr (int slot, const char* name, juce::uint32 seed)
        {
            const auto file = irFiles.get().getChildFile (name);
            audio_files::write (file, harness::decayingIr (4800, 1 + slot, seed), 48000.0, 24);
            juce::String error;
            ASSERT_TRUE (processor.loadIrFile (slot, file, &error, false)) << error;
            ASSERT_TRUE (processor.getSlotInfo (slot).loaded);
        }

        /** Puts the window in a skin, mode, width and section state, lets
            what that posted run and the timer tick, and draws it. */
        juce::Image drawEditor (bool light, bool post, bool expanded, int width)
        {
            panels::setSkin (*editor, light);
            setPlain (Ids::postMode, post ? 1.0f : 0.0f);
            editor->setPostSectionExpanded (true);
            editor->setSize (width, width);

            if (! expanded)
                editor->setPostSectionExpanded (false);

            panels::flushMessages();
            editor->timerCallback();
            return snapshot();
        }

        /** The window as drawn now, with no button shown pressed: a click
            shows its button pressed for 100 ms, so whether a picture caught
            that would depend on timing. */
        juce::Image snapshot()
        {
            for (auto* button : panels::allOfType<juce::Button> (*editor))
                button->setState (juce::Button::buttonNormal);

            return editor->createComponentSnapshot (editor->getLocalBounds());
        }

        FreshHome home;
        TempFolder irFiles;
        panels::DarkSkinAfterwards darkSkin;
    };

    /** A sheet of the look-and-feel's controls: knobs at several values and
        sizes, buttons from the smallest to the largest scale, off and on,
        the collapse chevrons and the three linear styles. */
    class ControlSheet : public juce::Component
    {
    public:
        explicit ControlSheet (bool light)
        {
            lookAndFeel.setLightTheme (light);
            setLookAndFeel (&lookAndFeel);
            setSize (660, 420);

            // Five knobs of the Refine knob's size, across the range, and two
            // of the harsh knobs' size at the smallest window.
            const float values[] = { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 0.3f, 0.9f };

            for (int i = 0; i < 7; ++i)
            {
                auto& knob = *sliders.add (new hollvane::ValueSlider());
                knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
                knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                knob.setRotaryParameters (3.9269908f, 8.6393804f, true);
                knob.setRange (0.0, 1.0);
                knob.setValue (values[i], juce::dontSendNotification);
                knob.setBounds (i < 5 ? juce::Rectangle<int> (4 + 130 * i, 4, 128, 128)
                                      : juce::Rectangle<int> (4 + 60 * (i - 5), 140, 56, 50));
                addAndMakeVisible (knob);
            }

            // Heights 16 (the smallest scale, 0.6), 24, 32 (scale 1), 48 (text
            // at its cap of 14) and 80 (the largest scale, 2.0); each off and on.
            const int heights[] = { 16, 24, 32, 48, 80 };
            int x = 130;

            for (const int h : heights)
            {
                for (const bool on : { false, true })
                {
                    auto& b = *buttons.add (new juce::TextButton ("PRESETS"));
                    b.setClickingTogglesState (true);
                    b.setToggleState (on, juce::dontSendNotification);
                    b.setBounds (x, on ? 240 : 140, h < 48 ? 84 : 104, h);
                    addAndMakeVisible (b);
                }

                x += h < 48 ? 88 : 108;
            }

            for (const char* text : { "v", ">" })
            {
                auto& chevron = *buttons.add (new juce::TextButton (text));
                chevron.setName ("PostCollapse");
                chevron.setBounds (text[0] == 'v' ? 4 : 40, 200, 30, 26);
                addAndMakeVisible (chevron);
            }

            const struct { const char* name; double lo, hi, value; juce::Rectangle<int> bounds; } linear[] = {
                { "BlendControl", 0.0, 1.0, 0.3, { 4, 340, 200, 34 } },
                { "BandsControl", 0.0, 2.0, 1.0, { 220, 345, 82, 24 } },
                { "HfCompControl", 0.0, 3.0, 1.5, { 320, 345, 82, 24 } },
                { "BlendControl", 0.0, 1.0, 0.0, { 420, 340, 200, 34 } },
            };

            for (const auto& l : linear)
            {
                auto& s = *sliders.add (new hollvane::ValueSlider());
                s.setName (l.name);
                s.setSliderStyle (juce::Slider::LinearHorizontal);
                s.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                s.setRange (l.lo, l.hi);
                s.setValue (l.value, juce::dontSendNotification);
                s.setBounds (l.bounds);
                addAndMakeVisible (s);
            }

            const hollvane::SkinScope skin (light);
            hollvane::recolourTree (*this);
            background = hollvane::themeColour (0xff11171d);
        }

        ~ControlSheet() override { setLookAndFeel (nullptr); }

        void paint (juce::Graphics& g) override { g.fillAll (background); }

    private:
        hollvane::HollvaneLookAndFeel lookAndFeel;
        juce::Colour background;
        juce::OwnedArray<hollvane::ValueSlider> sliders;
        juce::OwnedArray<juce::TextButton> buttons;
    };

    /** A knob of the given size alone, at a value, in the dark skin. */
    juce::Image drawKnob (int size, double value)
    {
        hollvane::HollvaneLookAndFeel lookAndFeel;
        hollvane::ValueSlider knob;
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        knob.setRotaryParameters (3.9269908f, 8.6393804f, true);
        knob.setRange (0.0, 1.0);
        knob.setValue (value, juce::dontSendNotification);
        knob.setSize (size, size);

        auto image = pixels::render (knob, juce::Colour (0xff11171d));
        knob.setLookAndFeel (nullptr);
        return image;
    }

    juce::Image drawControlSheet (bool light)
    {
        ControlSheet sheet (light);
        const hollvane::SkinScope skin (light);
        return sheet.createComponentSnapshot (sheet.getLocalBounds());
    }
} // namespace

//==============================================================================
TEST_F (ReferencePictures, TheWindowInBothSkinsModesAndSections)
{
    loadIr (0, "Cab 4x12 V30.wav", 7);

    struct Case { const char* name; bool light, post, expanded; int width; };
    const Case cases[] = {
        { "editor-dark-ir-1000", false, false, true, 1000 },
        { "editor-light-post-1000", true, true, true, 1000 },
        { "editor-dark-post-collapsed-700", false, true, false, 700 },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (matchesReference (drawEditor (c.light, c.post, c.expanded, c.width), c.name));

    // The largest window: both cards loaded, L/R stereo (the blend dimmed and
    // disabled), HARSH off (DELTA dimmed).
    loadIr (1, "Room 2x12 Ribbon.wav", 11);
    setPlain (Ids::stereoLr, 1.0f);
    setPlain (Ids::harshOn, 0.0f);
    EXPECT_TRUE (matchesReference (drawEditor (true, false, true, 1500), "editor-light-ir-lr-1500"));
}

TEST_F (ReferencePictures, TheOverlaysOverTheWindow)
{
    loadIr (0, "Cab 4x12 V30.wav", 7);

    // The exact-value popup of the blend slider, in a collapsed small window.
    drawEditor (true, false, false, 700);
    editor->openValueEntry (editor->blendSlider);
    EXPECT_TRUE (matchesReference (snapshot(), "popup-light-collapsed-700"));
    editor->closeValueEntry();

    // The preset list in a collapsed window: the box must fit the window,
    // not the design grid.
    drawEditor (false, false, false, 1000);
    panels::click (editor->presetsButton);
    panels::click (panels::buttonShowing (editor->presetPanel, "SLOT B"));
    EXPECT_TRUE (matchesReference (snapshot(), "presets-dark-collapsed-1000"));
    editor->presetPanel.setVisible (false);

    // Save mode with a name typed, in the expanded small window.
    drawEditor (true, true, true, 700);
    panels::click (editor->savePresetButton);
    panels::allOfType<juce::TextEditor> (editor->presetPanel).at (0)->setText ("Crunch 2");
    EXPECT_TRUE (matchesReference (snapshot(), "presets-save-light-700"));
    editor->presetPanel.setVisible (false);

    // EXPORT IR with a folder typed (never this machine's) and a status line.
    drawEditor (false, false, true, 1000);
    panels::click (editor->exportIrButton);
    panels::allOfType<juce::TextEditor> (editor->exportIrPanel).at (1)->setText ("/home/player/IRs/exports");
    editor->exportIrPanel.setStatus ("FILE ALREADY EXISTS - CHOOSE ANOTHER NAME");
    EXPECT_TRUE (matchesReference (snapshot(), "export-dark-1000"));
}

TEST_F (ReferencePictures, TextInTheFieldsAfterASkinChange)
{
    loadIr (0, "Cab 4x12 V30.wav", 7);

    // EXPORT IR filled in the dark skin, then the light one, the name no
    // longer selected: both fields' text in the light skin's colour.
    drawEditor (false, false, true, 700);
    panels::click (editor->exportIrButton);
    auto exportFields = panels::allOfType<juce::TextEditor> (editor->exportIrPanel);
    exportFields.at (1)->setText ("/home/player/IRs/exports");
    panels::setSkin (*editor, true);
    exportFields.at (0)->setCaretPosition (0);
    EXPECT_TRUE (matchesReference (snapshot(), "export-light-after-dark-700"));
    editor->exportIrPanel.setVisible (false);

    // The popup opened in the light skin, then the skin button pressed
    // beside it, the value no longer selected.
    editor->openValueEntry (editor->blendSlider);
    panels::setSkin (*editor, false);
    editor->valueEntryPanel.valueEditor.setCaretPosition (0);
    EXPECT_TRUE (matchesReference (snapshot(), "popup-dark-after-light-700"));
}

TEST (ReferencePicturesOfControls, KnobsButtonsAndSlidersInBothSkins)
{
    const panels::DarkSkinAfterwards darkSkin;

    for (const bool light : { false, true })
        EXPECT_TRUE (matchesReference (drawControlSheet (light), light ? "controls-light" : "controls-dark"));
}

TEST (ReferencePicturesOfControls, ToleranceSeesAMovedPanelAndAStuckPointer)
{
    using reference_pictures::compare;
    const auto reference = reference_pictures::load (reference_pictures::referenceFolder().getChildFile ("editor-dark-ir-1000.png"))
                               .convertedToFormat (juce::Image::ARGB);
    ASSERT_TRUE (reference.isValid());
    EXPECT_EQ (compare (reference, reference).differingPixels, 0);

    // Parts of the picture one pixel away from where they are drawn: the
    // stereo panel (its fill against the background is the closest pair of
    // colours in the dark skin) and the small skin button.
    struct Move { const char* what; juce::Rectangle<int> area; juce::Point<int> by; };
    const Move moves[] = {
        { "stereo panel one pixel lower", { 16, 848, 968, 106 }, { 0, 1 } },
        { "skin button one pixel to the right", { 56, 66, 72, 32 }, { 1, 0 } },
    };

    for (const auto& m : moves)
    {
        auto moved = reference.createCopy();
        {
            juce::Graphics g (moved);
            g.drawImageAt (reference.getClippedImage (m.area), m.area.getX() + m.by.x, m.area.getY() + m.by.y);
        }

        const auto d = compare (moved, reference);
        EXPECT_FALSE (d.withinTolerance()) << m.what << ": only " << d.differingPixels << " pixels differ";
    }

    // A knob turned by 1 % of its range (2.7 degrees), on the smallest knob
    // the editor draws (the harsh knobs in the 700-pixel window, 50 across)
    // and on one of the Refine knob's size.
    for (const int size : { 50, 128 })
    {
        const auto d = compare (drawKnob (size, 0.51), drawKnob (size, 0.5));
        EXPECT_FALSE (d.withinTolerance()) << size << " px knob: only " << d.differingPixels << " pixels differ";
    }
}
