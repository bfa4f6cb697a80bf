/*
 * Tests for the palette mapping, the font helpers and the custom look-and-feel. They check that
 * themeColour swaps each dark palette colour for its light counterpart only while lightThemeActive
 * is set, and that recolourTree pushes skin colours into nested buttons and editors. They also
 * check that HollvaneLookAndFeel's drawing of named controls puts the expected colours on rendered
 * pixels. The lightThemeActive flag is global process state, so each test sets it through
 * ActiveSkin or by hand and leaves it false for the next test. Pixel checks render a component
 * with pixels::render, sample rounded coordinates and compare within a tolerance given to
 * pixels::near.
 */
#include "support/Pixels.h"
#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{
    /** Sets the process's skin for a test and puts the dark one back. */
    struct ActiveSkin
    {
        // Writes the global flag directly, so every themeColour or recolourTree call inside the
        // object's scope sees the chosen skin.
        explicit ActiveSkin (bool light) { lightThemeActive = light; }
        // Restores false, not the value found on entry; no test here nests two of these.
        ~ActiveSkin() { lightThemeActive = false; }
    };

    // A dark palette colour and its light-skin colour as packed ARGB, compared against getARGB()
    // results.
    struct ColourPair
    {
        juce::uint32 dark, light;
    };

    // The light skin's counterparts of the dark palette, as designed.
    const ColourPair palette[] = {
        { 0x88090d12, 0x66c5cdd3 }, { 0xcc090d12, 0x88c5cdd3 }, { 0xff0d141a, 0xff74818a },
        { 0xff0f151b, 0xffe8edef }, { 0xff11171d, 0xffdfe4e7 }, { 0xff131920, 0xffd7dee3 },
        { 0xff141b22, 0xffe5eaed }, { 0xff151c23, 0xffeef2f4 }, { 0xff171d24, 0xffeef2f4 },
        { 0xff1d2732, 0xffb0bac1 }, { 0xff222d37, 0xff8f9ba4 }, { 0xff27313b, 0xff586772 },
        { 0xff27323d, 0xff75838d }, { 0xff2a3440, 0xff808d96 }, { 0xff2c3641, 0xff929ea7 },
        { 0xff303a45, 0xff87949d }, { 0xff33404d, 0xff9eabb4 }, { 0xff364552, 0xff66737d },
        { 0xff44515f, 0xff4d5c67 }, { 0xff45515e, 0xff4f5e69 }, { 0xff48d26b, 0xff1d8a3e },
        { 0xff52606f, 0xff465560 }, { 0xff526171, 0xff4a5964 }, { 0xffaeb9c5, 0xff2d3943 },
        { 0xffd9e1e8, 0xff29343d }, { 0xffedf2f7, 0xff172029 },
    };

    // Colours that stay as they are in both skins.
    const juce::uint32 unmapped[] = {
        0xff2793ff,          // the accent
        0xff2bb6ff, 0xff000000, 0xffffffff,
        0x80edf2f7,          // a palette colour at another alpha
        0xfe11171d, 0x00131920,
        0xffeef2f4,          // a light colour is no dark one
    };

    /** A colour id's expected colour in each skin. */
    struct SkinColour
    {
        // id is a JUCE colour id looked up with findColour; dark and light are the packed ARGB
        // values each skin should yield for it.
        int id;
        juce::uint32 dark, light;

        // Picks the expected value for the skin under test; for the button colour row, in (true)
        // returns 0xffd7dee3.
        juce::uint32 in (bool lightSkin) const { return lightSkin ? light : dark; }
    };

    // Rounds float coordinates to the nearest pixel, so a probe at (21.0, 10.1) reads pixel (21,
    // 10).
    juce::Colour pixel (const juce::Image& image, float x, float y)
    {
        return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
    }

    /** A horizontal slider without a text box, named for its drawing style. */
    struct LinearSlider : juce::Slider
    {
        // The range always starts at 0, so a maximum of 2 gives three whole positions. With no
        // text box, the slider's whole bounds go to the track, and the probe positions in the
        // tests below rely on that.
        LinearSlider (juce::LookAndFeel& laf, const char* name, double maximum, int width, int height)
            : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
        {
            setLookAndFeel (&laf);
            setName (name);
            setRange (0.0, maximum);
            setSize (width, height);
        }

        // Clears the look-and-feel pointer before the slider goes away, so the component no longer
        // refers to the look-and-feel the test owns.
        ~LinearSlider() override { setLookAndFeel (nullptr); }
    };
} // namespace

// Each pair is checked in both skins in its own scope, so the flag is back to false before the
// next pair. The streamed hex names the failing dark colour.
TEST (Palette, LightSkinMapsEachPaletteColourAndDarkSkinKeepsIt)
{
    for (const auto& [dark, light] : palette)
    {
        {
            const ActiveSkin skin (true);
            EXPECT_EQ (themeColour (juce::Colour (dark)).getARGB(), light) << pixels::hex (juce::Colour (dark));
        }
        {
            const ActiveSkin skin (false);
            EXPECT_EQ (themeColour (juce::Colour (dark)).getARGB(), dark) << pixels::hex (juce::Colour (dark));
        }
    }
}

// The list holds palette colours at another alpha and a light-skin colour. The lookup must match
// on full ARGB and treat light colours as unknown for these to pass.
TEST (Palette, ColoursOutsideThePalettePassUnchangedInBothSkins)
{
    for (const bool light : { false, true })
    {
        const ActiveSkin skin (light);

        for (const auto argb : unmapped)
            EXPECT_EQ (themeColour (juce::Colour (argb)).getARGB(), argb) << pixels::hex (juce::Colour (argb)) << " light " << light;
    }
}

// Builds a two-level tree: root holds a button and a group, and the group holds a button, an
// editor and a label. Both buttons must match, showing recolourTree descends into children. The
// label's red must survive. Children are added hidden with addChildComponent, so the result does
// not depend on visibility.
TEST (Palette, RecolourTreeReachesNestedTextEditorsAndButtonsOnly)
{
    juce::Component root, group;
    juce::TextButton topButton, nestedButton;
    juce::TextEditor nestedEditor;
    juce::Label label;
    // A marker colour, checked after each pass to confirm the label keeps its own colour.
    label.setColour (juce::Label::textColourId, juce::Colours::red);

    root.addChildComponent (topButton);
    root.addChildComponent (group);
    group.addChildComponent (nestedButton);
    group.addChildComponent (nestedEditor);
    group.addChildComponent (label);

    // The accent-based ids hold the same value in both skins, like the unmapped accent above.
    const SkinColour buttonColours[] = {
        { juce::TextButton::buttonColourId,   0xff131920, 0xffd7dee3 },
        { juce::TextButton::buttonOnColourId, 0xff2793ff, 0xff2793ff },
        { juce::TextButton::textColourOffId,  0xffedf2f7, 0xff172029 },
        { juce::TextButton::textColourOnId,   0xffedf2f7, 0xff172029 },
    };
    const SkinColour editorColours[] = {
        { juce::TextEditor::backgroundColourId,     0xff0f151b, 0xffe8edef },
        { juce::TextEditor::textColourId,           0xffedf2f7, 0xff172029 },
        { juce::TextEditor::outlineColourId,        0xff303a45, 0xff87949d },
        { juce::TextEditor::focusedOutlineColourId, 0xff2793ff, 0xff2793ff },
        { juce::TextEditor::highlightColourId,      0x592793ff, 0x592793ff },
        // Selected text (the EXPORT IR panel's default name) in the skin's text colour.
        { juce::TextEditor::highlightedTextColourId, 0xffedf2f7, 0xff172029 },
    };

    // Light runs first and then dark, so the second pass also shows a light-coloured tree is
    // turned back to the dark values.
    for (const bool light : { true, false })
    {
        const ActiveSkin skin (light);
        recolourTree (root);

        for (const auto& e : buttonColours)
        {
            const auto want = e.in (light);
            EXPECT_EQ (topButton.findColour (e.id).getARGB(), want) << e.id << " light " << light;
            EXPECT_EQ (nestedButton.findColour (e.id).getARGB(), want) << e.id << " light " << light;
        }

        for (const auto& e : editorColours)
            EXPECT_EQ (nestedEditor.findColour (e.id).getARGB(), e.in (light)) << e.id << " light " << light;

        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colours::red);
    }
}

// Checks the name, style and height of both font helpers. Each typeface getter must return the
// same object on every call, and the two getters must return different objects.
TEST (Fonts, BothTypefacesAreInterAndSharedAcrossCalls)
{
    const auto regular = regularFont (13.0f);
    const auto bold = boldFont (21.5f);

    EXPECT_EQ (regular.getTypefaceName(), "Inter");
    EXPECT_EQ (regular.getTypefaceStyle(), "Regular");
    EXPECT_FLOAT_EQ (regular.getHeight(), 13.0f);
    EXPECT_EQ (bold.getTypefaceName(), "Inter");
    EXPECT_EQ (bold.getTypefaceStyle(), "Bold");
    EXPECT_FLOAT_EQ (bold.getHeight(), 21.5f);

    EXPECT_EQ (regularTypeface().get(), regularTypeface().get());
    EXPECT_EQ (boldTypeface().get(), boldTypeface().get());
    EXPECT_NE (regularTypeface().get(), boldTypeface().get());

    // The bold face is wider than the regular one at the same height.
    EXPECT_GT (boldFont (20.0f).getStringWidthFloat ("HOLLVANE"), regularFont (20.0f).getStringWidthFloat ("HOLLVANE"));
}

// Default colours are read from the look-and-feel itself. setLightTheme must also set the process
// flag, which is read back after each switch.
TEST (LookAndFeel, SkinSetsTheDefaultColoursOfItsComponents)
{
    const SkinColour colours[] = {
        { juce::Slider::rotarySliderFillColourId,    0xff2793ff, 0xff2793ff },
        { juce::Slider::rotarySliderOutlineColourId, 0xff303a45, 0xff87949d },
        { juce::TextButton::buttonColourId,          0xff131920, 0xffd7dee3 },
        { juce::TextButton::textColourOffId,         0xffaeb9c5, 0xff2d3943 },
    };

    HollvaneLookAndFeel laf;
    // A fresh look-and-feel starts in the dark skin.
    EXPECT_FALSE (laf.isLightTheme());

    for (const bool light : { true, false })
    {
        // The loop ends on false, leaving the global flag dark for the tests that follow.
        laf.setLightTheme (light);
        EXPECT_EQ (lightThemeActive, light);

        for (const auto& e : colours)
            EXPECT_EQ (laf.findColour (e.id).getARGB(), e.in (light)) << e.id << " light " << light;
    }
}

// The expected heights are 0.6 of the button height, capped at 16: 16 gives 9.6 and 26 gives 15.6,
// while 28 would give 16.8 and is held at 16.
TEST (LookAndFeel, TextButtonFontFollowsTheHeightUpToSixteen)
{
    HollvaneLookAndFeel laf;
    juce::TextButton button;

    const std::pair<int, float> cases[] = { { 16, 9.6f }, { 24, 14.4f }, { 26, 15.6f }, { 28, 16.0f }, { 80, 16.0f } };

    for (const auto& [height, expected] : cases)
    {
        const auto font = laf.getTextButtonFont (button, height);
        EXPECT_NEAR (font.getHeight(), expected, 1.0e-4f) << height;
        EXPECT_EQ (font.getTypefaceStyle(), "Regular");
    }
}

// Text "v" must draw a downward accent chevron, and any other text, here ">" or "collapse", must
// draw a rightward one. The button colour is set explicitly so the background under the probe
// points is known.
TEST (LookAndFeel, CollapseButtonDrawsAChevronThatFollowsItsText)
{
    HollvaneLookAndFeel laf;
    juce::TextButton button;
    button.setLookAndFeel (&laf);
    button.setName ("PostCollapse");
    button.setSize (30, 26);
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff131920));

    const juce::Colour accent (0xff2793ff);
    // The centre of the 30 by 26 button, from which both probe points are offset.
    const float cx = 15.0f, cy = 13.0f;

    // A point on the right arm of the downward chevron, and one on the lower
    // arm of the rightward one; each is far from the other chevron.
    const juce::Point<float> onDown { cx + 6.0f, cy - 2.9f }, onRight { cx - 3.0f, cy + 6.1f };

    button.setButtonText ("v");
    const auto down = pixels::render (button);
    // A tolerance of 40 accepts an antialiased arm pixel as accent, while the other probe must be
    // further than 60 from accent. The gap between the two limits keeps a half-covered pixel from
    // passing both checks.
    EXPECT_TRUE (pixels::near (pixel (down, onDown.x, onDown.y), accent, 40)) << pixels::hex (pixel (down, onDown.x, onDown.y));
    EXPECT_FALSE (pixels::near (pixel (down, onRight.x, onRight.y), accent, 60));

    for (const juce::String text : { ">", "collapse" })
    {
        button.setButtonText (text);
        const auto right = pixels::render (button);
        EXPECT_TRUE (pixels::near (pixel (right, onRight.x, onRight.y), accent, 40)) << text << " " << pixels::hex (pixel (right, onRight.x, onRight.y));
        EXPECT_FALSE (pixels::near (pixel (right, onDown.x, onDown.y), accent, 60)) << text;
    }

    button.setLookAndFeel (nullptr);
}

// The lit dot is the value rounded to the nearest whole number: 0.49 lights dot 0, 0.51 lights dot
// 1 and 1.6 lights dot 2.
TEST (LookAndFeel, BandsSelectorLightsTheNearestOfThreeDots)
{
    HollvaneLookAndFeel laf;
    LinearSlider bands (laf, "BandsControl", 2.0, 82, 24);

    // JUCE draws a horizontal slider inset by its thumb radius, 12 here.
    const float startX = 12.0f + 8.0f, endX = 82.0f - 12.0f - 8.0f, cy = 12.0f;
    // Worked: startX is 20 and endX is 82 - 20 = 62, so the middle dot is at 41.
    const float dotX[] = { startX, (startX + endX) / 2.0f, endX };

    const std::pair<double, int> cases[] = { { 0.0, 0 }, { 0.49, 0 }, { 0.51, 1 }, { 1.49, 1 }, { 1.6, 2 }, { 2.0, 2 } };

    for (const auto& [value, lit] : cases)
    {
        bands.setValue (value, juce::dontSendNotification);
        const auto image = pixels::render (bands);

        for (int i = 0; i < 3; ++i)
        {
            const auto colour = pixel (image, dotX[i], cy);
            // Every unlit dot must show the same dim colour, so a selector that lit more than one
            // dot would fail here.
            const auto expected = juce::Colour (i == lit ? 0xff2793ff : 0xff526171);
            EXPECT_TRUE (pixels::near (colour, expected, 6)) << "value " << value << " dot " << i << " " << pixels::hex (colour);
        }
    }
}

// At value 0 the thumb sits on the track start and a point 40 pixels in shows bare track. At 1 the
// thumb moves to the end and the same point shows the fill, so the fill grows from the start.
TEST (LookAndFeel, BlendBarAtItsMinimumHasNoFillAndTheThumbOnItsStart)
{
    HollvaneLookAndFeel laf;
    LinearSlider blend (laf, "BlendControl", 1.0, 200, 34);

    // cy is half the 34-pixel height; startX is 20 and endX is 180 after the 12-pixel thumb inset
    // and 8 more on each side.
    const float startX = 12.0f + 8.0f, endX = 200.0f - 12.0f - 8.0f, cy = 17.0f;
    const juce::Colour thumb (0xff2bb6ff), track (0xff1d2732), fill (0xff2793ff);

    blend.setValue (0.0, juce::dontSendNotification);
    auto image = pixels::render (blend);
    EXPECT_TRUE (pixels::near (pixel (image, startX, cy), thumb, 4)) << pixels::hex (pixel (image, startX, cy));
    EXPECT_TRUE (pixels::near (pixel (image, startX + 40.0f, cy), track, 4)) << pixels::hex (pixel (image, startX + 40.0f, cy));

    blend.setValue (1.0, juce::dontSendNotification);
    image = pixels::render (blend);
    EXPECT_TRUE (pixels::near (pixel (image, endX, cy), thumb, 4));
    EXPECT_TRUE (pixels::near (pixel (image, startX + 40.0f, cy), fill, 4)) << pixels::hex (pixel (image, startX + 40.0f, cy));
}

// The pixel just past the start angle must go from a dim blue channel at a tiny value to a bright
// one at full value. The exact start point is then probed at values straddling 0.0001 to pin where
// the arc first appears.
TEST (LookAndFeel, KnobShowsItsValueArcOnlyAboveTheStart)
{
    HollvaneLookAndFeel laf;
    juce::Slider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&laf);
    // Start and end angles in radians, going clockwise; true stops the value at the ends.
    knob.setRotaryParameters (3.9269908f, 8.6393804f, true);
    knob.setRange (0.0, 1.0);
    knob.setSize (128, 128);

    // A point on the track a little after the start angle (7:30 o'clock).
    const float T = 53.0f, angle = 3.9269908f + 0.15f;
    // The angle is measured clockwise from straight up, so x grows with sin and y falls with cos.
    // T = 53 is the probe's distance from the centre (64, 64).
    const float px = 64.0f + T * std::sin (angle), py = 64.0f - T * std::cos (angle);
    const juce::Colour dim (0xff1d2732), lit (0xff1d7dff);

    knob.setValue (0.0001, juce::dontSendNotification);
    const auto atStart = pixel (pixels::render (knob), px, py);

    knob.setValue (1.0, juce::dontSendNotification);
    const auto atEnd = pixel (pixels::render (knob), px, py);

    EXPECT_GT (atEnd.getBlue(), atStart.getBlue() + 80) << pixels::hex (atStart) << " " << pixels::hex (atEnd);
    EXPECT_LT (atStart.getBlue(), 0x60) << pixels::hex (atStart);
    EXPECT_GT (atEnd.getBlue(), 0xd0) << pixels::hex (atEnd);

    // The arc shows once the proportional position is above 0.0001: just
    // above it, and at half a percent of the range, the arc's round end
    // lights the track where it starts; at 0.0001 and below the track stays.
    const float sx = 64.0f + T * std::sin (3.9269908f), sy = 64.0f - T * std::cos (3.9269908f);
    const std::pair<double, bool> nearTheStart[] = { { 0.0, false }, { 0.0001, false }, { 0.00011, true }, { 0.0002, true }, { 0.005, true } };

    for (const auto& [value, arcShown] : nearTheStart)
    {
        knob.setValue (value, juce::dontSendNotification);
        const auto colour = pixel (pixels::render (knob), sx, sy);

        if (arcShown)
            EXPECT_GT (colour.getBlue(), 0xd0) << value << " " << pixels::hex (colour);
        else
            EXPECT_LT (colour.getBlue(), 0x60) << value << " " << pixels::hex (colour);
    }

    // A knob with no area still draws, with its minimum line widths.
    knob.setSize (0, 0);
    juce::Image tiny (juce::Image::ARGB, 4, 4, true);
    juce::Graphics g (tiny);
    // Calls the drawing method directly with a zero-sized area on a 4 by 4 image. Nothing is
    // asserted, so the check is that the call returns.
    laf.drawRotarySlider (g, 0, 0, 0, 0, 0.5f, 3.9269908f, 8.6393804f, knob);

    knob.setLookAndFeel (nullptr);
}

// Two look-and-feels with opposite skins share one global flag. The flag is set against each one's
// skin before rendering, and the look-and-feel's own skin must still decide the track colour.
// Rendering must also leave the flag as it found it.
TEST (LookAndFeel, EachLookAndFeelDrawsInItsOwnSkinWhateverTheProcessSkin)
{
    HollvaneLookAndFeel light, dark;
    light.setLightTheme (true);
    dark.setLightTheme (false); // the process's skin is now dark

    LinearSlider hf (light, "HfCompControl", 6.0, 82, 24);

    // The unfilled track, right of the value dot.
    const float x = 55.0f, cy = 12.0f;

    // The flag is set opposite to the light look-and-feel, so a light track colour here can only
    // come from the look-and-feel's own skin.
    lightThemeActive = false;
    EXPECT_TRUE (pixels::near (pixel (pixels::render (hf), x, cy), juce::Colour (0xff808d96), 4))
        << pixels::hex (pixel (pixels::render (hf), x, cy));

    hf.setLookAndFeel (&dark);
    lightThemeActive = true;
    EXPECT_TRUE (pixels::near (pixel (pixels::render (hf), x, cy), juce::Colour (0xff2a3440), 4))
        << pixels::hex (pixel (pixels::render (hf), x, cy));

    EXPECT_TRUE (lightThemeActive) << "drawing leaves the process's skin as it was";
    // Put back to the dark skin the other tests expect.
    lightThemeActive = false;
}
