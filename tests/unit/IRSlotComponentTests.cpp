/*
 * Tests the IR slot card both as pure functions (cardGeometry for layout, waveformLines for the
 * drawn outline, cardLook for colours and texts) and as a live IRSlotComponent handling presses,
 * file drags and painting. RecordingCard sets every callback to append its name to a shared calls
 * vector, so each press or drop can be checked by the list it leaves behind. Geometry tests pin
 * exact rectangles at the 335 by 355 design size and at scaled sizes. Snapshot tests render
 * through the pixels helpers, save the images and sample chosen pixels against palette colours in
 * the dark and light skins.
 */
#include "support/Pixels.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/IRSlotComponent.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace hollvane;

namespace
{
    using Rect = juce::Rectangle<float>;

    /** A card with every callback writing its name into calls. */
    struct RecordingCard
    {
        // The size is set before any slot info, and the default 335 by 355 is the size at which
        // cardGeometry reports scale 1. Each lambda captures this, so every callback records into
        // this object's calls.
        explicit RecordingCard (bool loaded, int width = 335, int height = 355)
        {
            card.setSize (width, height);
            card.onClick = [this] { calls.push_back ("click"); };
            card.onClear = [this] { calls.push_back ("clear"); };
            card.onPrevious = [this] { calls.push_back ("previous"); };
            card.onNext = [this] { calls.push_back ("next"); };
            card.onFileDropped = [this] (const juce::File& f) { calls.push_back ("drop " + f.getFileName().toStdString()); };

            // An unloaded card keeps the component's default slot info.
            if (loaded)
                card.setSlotInfo (loadedSlot());
        }

        static IrSlotInfo loadedSlot()
        {
            // The fields are the loaded flag, the file name shown as the card's file text, the
            // path and 220 waveform points, all 0.5.
            return { true, "Cab 4x12.wav", "/irs/Cab 4x12.wav", std::vector<float> (220, 0.5f) };
        }

        /** What one press at a point with the given buttons calls. */
        std::vector<std::string> press (juce::Point<float> at, juce::ModifierKeys buttons)
        {
            // Cleared first so the result holds only what this one press triggered.
            calls.clear();
            const auto now = juce::Time::getCurrentTime();
            // The event is built with the card as both event component and originator, the
            // position already in card coordinates, and a click count of 1. mouseDown is called
            // directly, so no window or real mouse is needed.
            card.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, buttons,
                                              juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                              &card, &card, now, at, now, 1, false));
            return calls;
        }

        IRSlotComponent card { "IR A" };
        std::vector<std::string> calls;
    };

    // These three sets serve as the button state of a synthetic press.
    const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys right (juce::ModifierKeys::rightButtonModifier);
    const juce::ModifierKeys middle (juce::ModifierKeys::middleButtonModifier);

    using Calls = std::vector<std::string>;

    // Compares with a tolerance of 1e-3 because scaled sizes are float products and need not match
    // bit for bit.
    void expectRect (const Rect& actual, const Rect& expected, const char* what)
    {
        EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f) << what;
        EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f) << what;
        EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f) << what;
        EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f) << what;
    }
} // namespace

//==============================================================================
TEST (IRSlotCard, DesignSizeGeometryIsTheWorkedLayout)
{
    // At scale 1 the frame is inset by 1 on each side (335 - 2 = 333), and the box starts 18
    // inside it at x 19, so its width is 333 - 36 = 297. Each hit area is 6 wider than its arrow
    // and extends inward to meet the file line, which runs from 53 to 282 (229 wide).
    const auto g = cardGeometry (335, 355);

    EXPECT_FLOAT_EQ (g.scale, 1.0f);
    expectRect (g.frame, { 1, 1, 333, 353 }, "frame");
    expectRect (g.caption, { 19, 1, 80, 58 }, "caption");
    expectRect (g.statusDot, { 306, 26, 8, 8 }, "status dot");
    expectRect (g.waveformBox, { 19, 71, 297, 190 }, "waveform box");
    EXPECT_FLOAT_EQ (g.centreLineY, 166.0f);
    EXPECT_EQ (g.fileLine, juce::Rectangle<int> (53, 275, 229, 36));
    expectRect (g.previousArrow, { 19, 275, 28, 36 }, "< arrow");
    expectRect (g.nextArrow, { 288, 275, 28, 36 }, "> arrow");
    expectRect (g.previousHitArea, { 19, 275, 34, 36 }, "< hit area");
    expectRect (g.nextHitArea, { 282, 275, 34, 36 }, "> hit area");
    expectRect (g.hint, { 19, 316, 297, 24 }, "hint");
}

TEST (IRSlotCard, NarrowCardUsesTheMinimumScale)
{
    // 200 / 335 would be 0.597; the card never shrinks below 0.65.
    const float s = 0.65f;
    const auto g = cardGeometry (200, 240);
    // The box width is the frame width less 36 scaled margins: (200 - 1.3) - 23.4 = 175.3.
    const float cw = (200.0f - 2.0f * s) - 36.0f * s;

    EXPECT_FLOAT_EQ (g.scale, s);
    expectRect (g.waveformBox, { 19 * s, 71 * s, cw, 190 * s }, "waveform box");
    expectRect (g.previousHitArea, { 19 * s, 275 * s, 34 * s, 36 * s }, "< hit area");
    // The next hit area is aligned to the box's right edge: 12.35 + 175.3 - 22.1 = 165.55.
    expectRect (g.nextHitArea, { 19 * s + cw - 34 * s, 275 * s, 34 * s, 36 * s }, "> hit area");

    // At 0.597 the arrow row would end at y 185.7, so y 195 lies inside it
    // only at the minimum scale.
    RecordingCard c (true, 200, 240);
    // At 0.65 the arrow row spans y 178.75 to 202.15. The previous hit area spans x 12.35 to 34.45
    // and the next spans 165.55 to 187.65, so x 20 and x 180 land on the arrows and x 100 falls
    // between them.
    EXPECT_EQ (c.press ({ 20, 195 }, left), Calls { "previous" });
    EXPECT_EQ (c.press ({ 180, 195 }, left), Calls { "next" });
    EXPECT_EQ (c.press ({ 100, 195 }, left), Calls { "click" });

    // A card too small for any content still lays out without negative sizes.
    const auto tiny = cardGeometry (10, 10);
    // A 10 by 10 card's insets exceed its size, so these checks show that widths are clamped at
    // zero instead of going negative.
    EXPECT_GE (tiny.waveformBox.getWidth(), 0.0f);
    EXPECT_GE (tiny.previousArrow.getWidth(), 0.0f);
    EXPECT_GE (tiny.nextArrow.getWidth(), 0.0f);
    EXPECT_GE (tiny.fileLine.getWidth(), 0);
}

TEST (IRSlotCard, LeftPressesOnALoadedCardHitArrowsOrReplace)
{
    RecordingCard c (true);

    struct Case { float x, y; const char* call; };
    // Each case pairs a point with the single call expected. The edge cases show that a left or
    // top edge counts as a hit and a right or bottom edge does not; the last row checks that the
    // caption, waveform and hint all replace the file.
    const Case cases[] = {
        { 30, 290, "previous" }, { 300, 290, "next" }, { 150, 290, "click" },
        // The hit areas run x 19..53 and 282..316, y 275..311, right and bottom edges open.
        { 19, 275, "previous" }, { 52.9f, 310.9f, "previous" }, { 53, 290, "click" }, { 18.9f, 290, "click" },
        { 282, 290, "next" }, { 281.9f, 290, "click" }, { 315.9f, 310.9f, "next" }, { 316, 290, "click" },
        { 30, 274.9f, "click" }, { 30, 311, "click" }, { 300, 311, "click" },
        // caption, waveform, hint
        { 40, 30, "click" }, { 160, 150, "click" }, { 160, 330, "click" },
    };

    // Each press is a left press on the same loaded card, and press clears the calls between
    // cases.
    for (const auto& [x, y, call] : cases)
        EXPECT_EQ (c.press ({ x, y }, left), Calls { call }) << x << ", " << y;
}

TEST (IRSlotCard, EmptyCardOpensTheChooserFromAnywhere)
{
    // Without a loaded file the arrows do nothing, so even points on the arrow row give click.
    RecordingCard c (false);

    for (const auto at : { juce::Point<float> (30, 290), { 300, 290 }, { 150, 290 }, { 160, 150 } })
        EXPECT_EQ (c.press (at, left), Calls { "click" }) << at.toString();
}

TEST (IRSlotCard, RightPressClearsOnlyALoadedCardAndMiddlePressDoesNothing)
{
    // A right press clears only when something is loaded. A middle press is ignored in both
    // states, including on the arrows.
    RecordingCard loaded (true), empty (false);

    for (const auto at : { juce::Point<float> (30, 290), { 300, 290 }, { 160, 150 } })
    {
        EXPECT_EQ (loaded.press (at, right), Calls { "clear" }) << at.toString();
        EXPECT_EQ (empty.press (at, right), Calls {}) << at.toString();
        EXPECT_EQ (loaded.press (at, middle), Calls {}) << at.toString();
        EXPECT_EQ (empty.press (at, middle), Calls {}) << at.toString();
    }

    // A card whose callbacks were never set takes every press quietly.
    IRSlotComponent bare ("IR B");
    // This part has no expectations: it passes as long as left and right presses return without
    // any callback set.
    bare.setSize (335, 355);
    bare.setSlotInfo (RecordingCard::loadedSlot());
    const auto now = juce::Time::getCurrentTime();

    for (const auto buttons : { left, right })
        for (const auto at : { juce::Point<float> (30, 290), { 300, 290 }, { 160, 150 } })
            bare.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, buttons, 1.0f, 0, 0, 0, 0,
                                              &bare, &bare, now, at, now, 1, false));
}

TEST (IRSlotCard, DropsTakeTheFirstFileWhenItIsAnImpulse)
{
    RecordingCard c (true);

    struct Case { juce::StringArray files; bool interested; };
    // Extensions match regardless of case and only wav, aif and aiff count. The extension must end
    // the last path segment, and only the first path in the list is looked at. An empty list is
    // never of interest.
    const Case cases[] = {
        { { "/irs/A.WAV" }, true },
        { { "/irs/b.wav" }, true },
        { { "/irs/c.Aif" }, true },
        { { "/irs/d.aIFF" }, true },
        { { "/irs/B.flac", "/irs/C.wav" }, false },   // only the first path counts
        { { "/irs/C.wav", "/irs/B.flac" }, true },
        { { "/irs/notes.txt" }, false },
        { { "/irs/wav" }, false },
        { { "/irs/cab.wav.txt" }, false },
        { { "/irs/cab.wavx" }, false },
        { { "/irs/a.wav/cab" }, false },              // the dot must be in the name
        { {}, false },
    };

    for (const auto& [files, interested] : cases)
        EXPECT_EQ (c.card.isInterestedInFileDrag (files), interested) << files.joinIntoString (" ");

    c.calls.clear();
    // Of two dropped files only the first reaches onFileDropped, reported here by its name D.wav.
    c.card.filesDropped ({ "/irs/D.wav", "/irs/E.wav" }, 10, 10);
    EXPECT_EQ (c.calls, Calls { "drop D.wav" });

    c.calls.clear();
    // An empty drop makes no call at all.
    c.card.filesDropped ({}, 10, 10);
    EXPECT_EQ (c.calls, Calls {});
}

TEST (IRSlotCard, WaveformIsDrawnOnASquareRootScaleAcrossTheBox)
{
    const auto g = cardGeometry (335, 355);
    // The box is 190 high, so a point of 1.0 reaches 0.39 × 190 = 74.1 above and below the centre
    // line at y 166.
    const float full = 0.39f * 190.0f;   // the half-height of a point of 1.0

    std::vector<float> points (220, 0.0f);
    points.front() = 1.0f;
    points[1] = 0.25f;
    points[2] = 4.0f;      // above 1: drawn as 1
    points[3] = -0.5f;     // below 0: drawn as 0
    points.back() = 0.25f;

    // Values are clamped to 0..1 and then square-rooted. For example, 0.25 becomes 0.5, which is
    // half of full height, 4.0 becomes 1 and -0.5 becomes 0.
    const auto lines = waveformLines (points, g);
    ASSERT_EQ (lines.upper.size(), 220u);
    ASSERT_EQ (lines.lower.size(), 220u);

    // The first point on the box's left edge, the last on its right edge.
    EXPECT_FLOAT_EQ (lines.upper.front().x, 19.0f);
    EXPECT_FLOAT_EQ (lines.upper.back().x, 316.0f);
    EXPECT_FLOAT_EQ (lines.lower.back().x, 316.0f);
    // 220 points make 219 steps across the 297 wide box, so point 1 sits at 19 + 297/219 and the
    // last at 19 + 297 = 316.
    EXPECT_NEAR (lines.upper[1].x, 19.0f + 297.0f / 219.0f, 1.0e-4f);

    // The upper line sits above the centre line and the lower one mirrors it below.
    EXPECT_NEAR (lines.upper.front().y, 166.0f - full, 1.0e-3f);
    EXPECT_NEAR (lines.lower.front().y, 166.0f + full, 1.0e-3f);

    // 0.25 is half as high as 1.0.
    EXPECT_NEAR (166.0f - lines.upper[1].y, 0.5f * full, 1.0e-3f);
    EXPECT_NEAR (lines.lower.back().y - 166.0f, 0.5f * full, 1.0e-3f);
    EXPECT_NEAR (lines.upper[2].y, 166.0f - full, 1.0e-3f);
    EXPECT_FLOAT_EQ (lines.upper[3].y, 166.0f);
    EXPECT_FLOAT_EQ (lines.lower[3].y, 166.0f);

    // A single point sits at the left edge; no points draw nothing.
    const auto single = waveformLines ({ 1.0f }, g);
    ASSERT_EQ (single.upper.size(), 1u);
    EXPECT_FLOAT_EQ (single.upper[0].x, 19.0f);
    EXPECT_TRUE (waveformLines ({}, g).upper.empty());

    // The drawing scales with the card.
    const auto wide = waveformLines (points, cardGeometry (670, 710));
    // At 670 by 710 the scale is 2: the box starts at 38 and is 670 - 4 - 72 = 594 wide, so the
    // last point is at x 632.
    EXPECT_FLOAT_EQ (wide.upper.back().x, 2.0f * 19.0f + (670.0f - 4.0f - 72.0f));
    // The centre line doubles to y 332, and the full half-height doubles with it.
    EXPECT_NEAR (332.0f - wide.upper.front().y, 2.0f * full, 1.0e-3f);
}

TEST (IRSlotCard, LookFollowsLoadedHoverAndSkin)
{
    // One row per state: the ARGB outline, its thickness, dot and file colours, and the two texts.
    struct Case
    {
        bool loaded, hovered, light;
        juce::uint32 outline;
        float thickness;
        juce::uint32 dot, fileColour;
        const char* fileText;
        const char* hint;
    };

    const char* emptyHint = "WAV / AIFF   |   MONO OR STEREO";
    const char* loadedHint = "LEFT CLICK: REPLACE   |   RIGHT CLICK: CLEAR";
    const char* emptyText = "CLICK TO LOAD  /  DROP WAV";

    const Case cases[] = {
        { false, false, false, 0xff303a45, 1.2f, 0xff45515e, 0xffaeb9c5, emptyText, emptyHint },
        { false, false, true,  0xff87949d, 1.2f, 0xff4f5e69, 0xff2d3943, emptyText, emptyHint },
        { false, true,  false, 0xd92793ff, 1.8f, 0xff45515e, 0xffaeb9c5, emptyText, emptyHint },
        { true,  false, false, 0xff303a45, 1.2f, 0xff48d26b, 0xffedf2f7, "Cab 4x12.wav", loadedHint },
        { true,  false, true,  0xff87949d, 1.2f, 0xff1d8a3e, 0xff172029, "Cab 4x12.wav", loadedHint },
        { true,  true,  true,  0xd92793ff, 1.8f, 0xff1d8a3e, 0xff172029, "Cab 4x12.wav", loadedHint },
    };

    for (const auto& c : cases)
    {
        // SkinScope is built from this case's light flag and held only for this iteration.
        const SkinScope skin (c.light);
        const auto look = cardLook (c.loaded ? RecordingCard::loadedSlot() : IrSlotInfo {}, c.hovered);
        // Labels each failure with its state, for example "loaded hovered light".
        const auto where = std::string (c.loaded ? "loaded" : "empty") + (c.hovered ? " hovered" : "") + (c.light ? " light" : " dark");

        // Hover sets the same accent outline in both skins and thickens it from 1.2 to 1.8, while
        // the dot and file colours follow only loaded and skin.
        EXPECT_EQ (look.outline.getARGB(), c.outline) << where;
        EXPECT_FLOAT_EQ (look.outlineThickness, c.thickness) << where;
        EXPECT_EQ (look.statusDot.getARGB(), c.dot) << where;
        EXPECT_EQ (look.fileColour.getARGB(), c.fileColour) << where;
        EXPECT_EQ (look.fileText, c.fileText) << where;
        EXPECT_EQ (look.hintText, c.hint) << where;
        // Arrows and waveform appear exactly when the slot is loaded.
        EXPECT_EQ (look.showsArrows, c.loaded) << where;
        EXPECT_EQ (look.showsWaveform, c.loaded) << where;
    }

    // A loaded slot without waveform points shows the placeholder.
    auto noPoints = RecordingCard::loadedSlot();
    noPoints.waveform.clear();
    // Being loaded is not enough: with no points the waveform is not shown.
    EXPECT_FALSE (cardLook (noPoints, false).showsWaveform);
}

//==============================================================================
namespace
{
    /** A realistic overview: a flat top at full level, then a decay. */
    std::vector<float> decayingWaveform()
    {
        // The first 40 points are at full level, then they decay with a time constant of 30
        // points, scaled by a factor that cycles through 0.6 to 1.0. For example, j 41 gives
        // exp(-1/30) × 0.8 ≈ 0.774, since (41 × 7) % 5 = 2.
        std::vector<float> points (220);

        for (size_t j = 0; j < points.size(); ++j)
            points[j] = j < 40 ? 1.0f : std::exp (-(float) (j - 40) / 30.0f) * (0.6f + 0.4f * (float) ((j * 7) % 5) / 4.0f);

        return points;
    }

    /** Whether any pixel of an area is clearly the accent blue. */
    bool holdsAccent (const juce::Image& image, juce::Rectangle<int> area)
    {
        // Stops at the first pixel whose blue is above 150 and more than 100 over its red; an
        // empty area returns false.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (const auto p = image.getPixelAt (x, y); p.getBlue() > p.getRed() + 100 && p.getBlue() > 150)
                    return true;

        return false;
    }
} // namespace

TEST (IRSlotCard, SnapshotsInBothSkins)
{
    // Each skin's frame, waveform box, grid and status dot colours, the dot in its empty and
    // loaded states.
    struct Expected { juce::uint32 frame, box, grid, dotEmpty, dotLoaded; };
    const Expected dark { 0xff131920, 0xff0f151b, 0xff222d37, 0xff45515e, 0xff48d26b };
    const Expected light { 0xffd7dee3, 0xffe8edef, 0xff8f9ba4, 0xff4f5e69, 0xff1d8a3e };

    for (const bool isLight : { false, true })
    {
        const auto& want = isLight ? light : dark;
        HollvaneLookAndFeel laf;
        laf.setLightTheme (isLight);
        // The global flag is set opposite to the look-and-feel, so the colour checks fail if the
        // card paints from the global instead of from its look-and-feel.
        lightThemeActive = ! isLight;   // the card paints in its own look-and-feel's skin

        IRSlotComponent card ("IR A");
        card.setLookAndFeel (&laf);
        card.setSize (335, 355);

        IrSlotInfo loaded { true, "Mesa 4x12 V30 SM57 cap edge.wav", "/irs/Mesa 4x12 V30 SM57 cap edge.wav", decayingWaveform() };
        const auto backdrop = juce::Colour (isLight ? 0xffc8d0d6 : 0xff0b1015);
        const juce::String skin = isLight ? "light" : "dark";

        // Rendered before any slot info is set, so this is the empty card.
        const auto empty = pixels::render (card, backdrop);
        card.setSlotInfo (loaded);
        const auto full = pixels::render (card, backdrop);
        // Only entering matters for the hover state, so position, modifiers and times are left
        // empty.
        card.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0, 0, 0, 0,
                                           &card, &card, {}, {}, {}, 0, false));
        const auto hovered = pixels::render (card, backdrop);
        // The card is detached from the look-and-feel and the global is reset, so later tests
        // start in the dark skin.
        card.setLookAndFeel (nullptr);
        lightThemeActive = false;

        pixels::save (empty, pixels::snapshotFile ("ir-card-empty-" + skin));
        pixels::save (full, pixels::snapshotFile ("ir-card-loaded-" + skin));
        pixels::save (hovered, pixels::snapshotFile ("ir-card-hovered-" + skin));

        for (const auto* image : { &empty, &full, &hovered })
        {
            // These points lie in the frame's caption band, inside the waveform box and on a grid
            // line. They are expected to look the same in all three states.
            EXPECT_TRUE (pixels::near (image->getPixelAt (200, 40), juce::Colour (want.frame))) << skin << " frame " << pixels::hex (image->getPixelAt (200, 40));
            EXPECT_TRUE (pixels::near (image->getPixelAt (30, 200), juce::Colour (want.box))) << skin << " box " << pixels::hex (image->getPixelAt (30, 200));
            EXPECT_TRUE (pixels::near (image->getPixelAt (93, 240), juce::Colour (want.grid))) << skin << " grid " << pixels::hex (image->getPixelAt (93, 240));
            // Pixel (0, 0) lies outside the frame, which starts at 1, so it shows the backdrop.
            EXPECT_TRUE (pixels::near (image->getPixelAt (0, 0), backdrop)) << skin << " corner";
        }

        // (310, 30) lies inside the status dot's rectangle from 306 to 314 and 26 to 34.
        EXPECT_TRUE (pixels::near (empty.getPixelAt (310, 30), juce::Colour (want.dotEmpty))) << skin << " dot " << pixels::hex (empty.getPixelAt (310, 30));
        EXPECT_TRUE (pixels::near (full.getPixelAt (310, 30), juce::Colour (want.dotLoaded))) << skin << " dot " << pixels::hex (full.getPixelAt (310, 30));

        // The waveform's flat top runs at y 91.9, 1.55 thick; nothing is drawn there when empty.
        EXPECT_TRUE (holdsAccent (full, { 30, 90, 40, 3 })) << skin;
        EXPECT_FALSE (holdsAccent (empty, { 30, 90, 40, 3 })) << skin;

        // The arrows show on a loaded card only.
        EXPECT_TRUE (holdsAccent (full, { 19, 275, 28, 36 })) << skin;
        EXPECT_TRUE (holdsAccent (full, { 288, 275, 28, 36 })) << skin;
        EXPECT_FALSE (holdsAccent (empty, { 19, 275, 28, 36 })) << skin;

        // The hovered outline is the accent; the plain one is grey.
        EXPECT_TRUE (holdsAccent (hovered, { 0, 150, 3, 40 })) << skin;
        EXPECT_FALSE (holdsAccent (full, { 0, 150, 3, 40 })) << skin;
    }
}

TEST (IRSlotCard, SnapshotsAtTheEditorsSmallestAndLargestSizes)
{
    // The editor is 700 to 1500 wide, so its cards are 0.7 to 1.5 of the design size.
    for (const auto& [width, height] : { std::pair { 235, 249 }, std::pair { 503, 533 } })
    {
        IRSlotComponent card ("IR B");
        card.setSize (width, height);
        card.setSlotInfo ({ true, "Mesa 4x12 V30 SM57 cap edge.wav", "/irs/Mesa 4x12 V30 SM57 cap edge.wav", decayingWaveform() });

        const auto image = pixels::render (card, juce::Colour (0xff0b1015));
        pixels::save (image, pixels::snapshotFile ("ir-card-loaded-dark-" + juce::String (width)));

        const auto g = cardGeometry (width, height);
        // Positions are taken from cardGeometry at the same size, so the samples move with the
        // scale.
        const auto dot = g.statusDot.getCentre();
        EXPECT_TRUE (pixels::near (image.getPixelAt ((int) dot.x, (int) dot.y), juce::Colour (0xff48d26b))) << width;
        EXPECT_TRUE (holdsAccent (image, g.previousArrow.toNearestInt())) << width;
        EXPECT_TRUE (holdsAccent (image, g.nextArrow.toNearestInt())) << width;

        // The flat top of the waveform, 0.39 of the box height above the centre line.
        const auto topY = (int) (g.centreLineY - 0.39f * g.waveformBox.getHeight());
        EXPECT_TRUE (holdsAccent (image, { (int) g.waveformBox.getX() + 10, topY - 1, 20, 3 })) << width;
    }
}

TEST (IRSlotCard, ASlotThatIsNotLoadedDrawsNoWaveformWhateverPointsItCarries)
{
    // A WAV file of no samples leaves its slot not loaded but with a waveform
    // of 220 points, all 0, and the file's name; a slot whose IR could not be
    // made ready carries the points of its file.
    const std::vector<float> carried[] = { std::vector<float> (220, 0.0f), decayingWaveform() };

    for (const auto& points : carried)
    {
        const IrSlotInfo notLoaded { false, "empty.wav", "/irs/empty.wav", points };
        // Labels the case by its first point, which is 0 only for the all-zero waveform.
        const auto what = points.front() == 0.0f ? "220 points of 0" : "the points of a file";

        // A not-loaded slot falls back to the empty text and hides the arrows, whatever its name
        // and points.
        const auto look = cardLook (notLoaded, false);
        EXPECT_FALSE (look.showsWaveform) << what;
        EXPECT_FALSE (look.showsArrows) << what;
        EXPECT_EQ (look.fileText, "CLICK TO LOAD  /  DROP WAV") << what;

        IRSlotComponent card ("IR B");
        card.setSize (335, 355);
        card.setSlotInfo (notLoaded);
        const auto image = pixels::render (card, juce::Colour (0xff0b1015));

        // Nothing of the accent in the waveform box, its centre line included.
        EXPECT_FALSE (holdsAccent (image, cardGeometry (335, 355).waveformBox.toNearestInt())) << what;
    }
}
