// What the editor draws of its own, read as data: the texts with their boxes,
// fonts, colours and justification, the guitar-EQ thumbs and the meter cells.

#include "support/EditorHarness.h"
#include "support/Pixels.h"

#include "engine/Parameters.h"
#include "ui/EditorPaint.h"

#include <functional>

using namespace editing;
using hollvane::EditorPaintState;
using hollvane::PaintFont;
using hollvane::PaintItem;
namespace Ids = hollvane::ParamIds;

namespace
{
    using R = juce::Rectangle<int>;
    using Change = std::function<void (EditorPaintState&)>;

    // Shorthands for the three justifications the expectations use.
    const auto C = juce::Justification (juce::Justification::centred);
    const auto L = juce::Justification (juce::Justification::centredLeft);
    const auto Rt = juce::Justification (juce::Justification::centredRight);

    // A bold font of height h, written as a brace list in the order bold flag then height.
    PaintFont B (float h) { return { true, h }; }
    PaintFont Rg (float h) { return { false, h }; }

    // The dark palette's text colours and the accent.
    constexpr juce::uint32 bright = 0xffedf2f7, dim = 0xffaeb9c5, accent = 0xff2793ff;

    /** A state as the editor hands it to paint, with the control table's
        readouts, changed. */
    EditorPaintState with (const Change& change)
    {
        // Starts from a default state, points it at the editor's static control readout table, and
        // then applies the case's change.
        EditorPaintState s;
        s.readouts = &HollvaneAudioProcessorEditor::panelReadouts();
        change (s);
        return s;
    }

    // The pointers point into the items, so a temporary list would leave them dangling.
    std::vector<const PaintItem*> textsIn (std::vector<PaintItem>&& items, R box) = delete;

    // Matching is exact float equality against the integer box, so a box must equal the drawn area
    // to the pixel. The returned pointers stay valid only while the caller keeps the items vector.
    std::vector<const PaintItem*> textsIn (const std::vector<PaintItem>& items, R box)
    {
        std::vector<const PaintItem*> found;

        // Every text drawn in the box is collected, so the caller can require exactly one.
        for (const auto& item : items)
            if (item.kind == PaintItem::Kind::text && item.area == box.toFloat())
                found.push_back (&item);

        return found;
    }

    // The texts come back in paint order, which lets later checks compare sequences.
    std::vector<juce::String> allTexts (const std::vector<PaintItem>& items)
    {
        std::vector<juce::String> texts;

        for (const auto& item : items)
            if (item.kind == PaintItem::Kind::text)
                texts.push_back (item.text);

        return texts;
    }

    // This needs the whole string to match exactly; substrings do not count.
    bool contains (const std::vector<juce::String>& texts, const juce::String& text)
    {
        return std::find (texts.begin(), texts.end(), text) != texts.end();
    }

    /** The 22 cells of the gain-reduction meter, left to right. */
    std::vector<const PaintItem*> meterCells (const std::vector<PaintItem>& items)
    {
        // The cells are told apart only by their top of 805 and height of 12, so any other fill
        // with that shape would be counted too, and the meter test asserts exactly 22.
        std::vector<const PaintItem*> cells;

        for (const auto& item : items)
            if (item.kind == PaintItem::Kind::fill && item.area.getY() == 805.0f && item.area.getHeight() == 12.0f)
                cells.push_back (&item);

        return cells;
    }

    /** The thumb of a guitar-EQ node: its filled body, 18 x 8 on the node's x. */
    const PaintItem* eqThumb (const std::vector<PaintItem>& items, int node)
    {
        // The thumb is 18 wide and centred on the node's x, so its left edge is x - 9.
        const float left = (float) hollvane::eqNodes[(size_t) node].x - 9.0f;

        // Only the first fill of that shape is returned, and nullptr if none was drawn.
        for (const auto& item : items)
            if (item.kind == PaintItem::Kind::fill && item.area.getX() == left && item.area.getWidth() == 18.0f
                && item.area.getHeight() == 8.0f)
                return &item;

        return nullptr;
    }

    // One expected text: the state change that produces it, its box, string, font, ARGB colour and
    // justification.
    struct TextCase
    {
        const char* what;
        Change change;
        R box;
        const char* text;
        PaintFont font;
        juce::uint32 colour;
        juce::Justification justification;
    };

    // Each case paints a freshly built state, so cases do not affect one another.
    void expectTexts (const std::vector<TextCase>& cases)
    {
        for (const auto& c : cases)
        {
            const auto items = hollvane::editorPaintItems (with (c.change));
            const auto found = textsIn (items, c.box);

            // ASSERT returns from expectTexts, so a missing or doubled text ends the check of the
            // remaining cases in the list.
            ASSERT_EQ (found.size(), 1u) << c.what << ": texts in " << c.box.toString();
            const auto& item = *found.front();
            // The expected strings are decoded as UTF-8 before comparing.
            EXPECT_EQ (item.text, juce::String (juce::CharPointer_UTF8 (c.text))) << c.what;
            EXPECT_EQ (item.font, c.font) << c.what << ": font " << item.font.bold << " " << item.font.height;
            EXPECT_EQ (item.colour.getARGB(), c.colour) << c.what << ": colour " << pixels::hex (item.colour);
            EXPECT_EQ (item.justification.getFlags(), c.justification.getFlags()) << c.what;
        }
    }

    // A change that leaves the default state as it is.
    const Change asIs = [] (EditorPaintState&) {};
} // namespace

// Readouts from these cases: refine 1.66 shows "166%", and the float 1.66f must still round to
// 166. Body is shown as a signed percentage: 0.35 gives "+35", -1 gives "-100", and 0.004 rounds
// to "0" with no sign.
TEST (EditorPaint, HeaderAndCentreColumnTexts)
{
    expectTexts ({
        { "maker", asIs, { 69, 20, 58, 42 }, "Ondr", B (25), bright, L },
        { "maker's tail", asIs, { 119, 20, 40, 42 }, "el", B (25), accent, L },
        { "product", asIs, { 401, 17, 105, 44 }, "Holl", B (34), bright, Rt },
        { "product's tail", asIs, { 506, 17, 78, 44 }, "vane", B (34), accent, L },
        { "by", asIs, { 0, 56, 1000, 16 }, "by Ondrel", Rg (11), dim, C },
        { "subtitle", asIs, { 0, 76, 1000, 18 }, "ADAPTIVE CABINET PROCESSOR  |  1.2.1", B (11.5f), dim, C },
        { "refine title", asIs, { 394, 145, 212, 26 }, "REFINE", B (20), bright, C },
        { "refine subtitle", asIs, { 394, 171, 212, 18 }, "ADAPTIVE VOICING", B (11.5f), dim, C },
        { "refine 1.66", [] (auto& s) { s.set (Ids::refine, 1.66f); }, { 440, 326, 120, 32 }, "166%", B (15), accent, C },
        { "refine 0", asIs, { 440, 326, 120, 32 }, "0%", B (15), accent, C },
        { "refine 2", [] (auto& s) { s.set (Ids::refine, 2.0); }, { 440, 326, 120, 32 }, "200%", B (15), accent, C },
        { "refine scale low", asIs, { 405, 307, 45, 18 }, "0%", Rg (10.5f), dim, L },
        { "refine scale high", asIs, { 550, 307, 45, 18 }, "200%", Rg (10.5f), dim, Rt },
        { "fine tuning", asIs, { 394, 395, 212, 18 }, "FINE TUNING", B (12.5f), bright, C },
        { "override", asIs, { 394, 411, 212, 15 }, "ADAPTIVE OVERRIDE", B (9.8f), dim, C },
        { "body label", asIs, { 404, 480, 86, 16 }, "BODY", B (10.5f), bright, C },
        { "soul label", asIs, { 510, 480, 86, 16 }, "SOUL", B (10.5f), bright, C },
        { "body 0.004", [] (auto& s) { s.set (Ids::body, 0.004f); }, { 404, 496, 86, 15 }, "0", B (10.5f), accent, C },
        { "body 0.35", [] (auto& s) { s.set (Ids::body, 0.35f); }, { 404, 496, 86, 15 }, "+35", B (10.5f), accent, C },
        { "body -1", [] (auto& s) { s.set (Ids::body, -1.0); }, { 404, 496, 86, 15 }, "-100", B (10.5f), accent, C },
        { "soul -0.2", [] (auto& s) { s.set (Ids::soul, -0.2f); }, { 510, 496, 86, 15 }, "-20", B (10.5f), accent, C },
    });
}

TEST (EditorPaint, IrModeReadouts)
{
    expectTexts ({
        { "blend title", asIs, { 394, 523, 212, 16 }, "IR BLEND", B (10.5f), bright, C },
        { "blend 0.3", [] (auto& s) { s.set (Ids::blend, 0.3f); }, { 394, 570, 212, 15 }, "A 70 / 30 B", B (10.2f), accent, C },
        { "blend 0", [] (auto& s) { s.set (Ids::blend, 0.0); }, { 394, 570, 212, 15 }, "A 100 / 0 B", B (10.2f), accent, C },
        { "L/R", [] (auto& s) { s.lr = true; s.set (Ids::blend, 0.3f); }, { 394, 570, 212, 15 }, "L / R MODE", B (10.2f), dim, C },
        { "level A label", asIs, { 95, 493, 100, 20 }, "LEVEL A", B (11.5f), bright, C },
        { "tilt A label", asIs, { 220, 493, 100, 20 }, "TILT A", B (11.5f), bright, C },
        { "level B label", asIs, { 680, 493, 100, 20 }, "LEVEL B", B (11.5f), bright, C },
        { "tilt B label", asIs, { 805, 493, 100, 20 }, "TILT B", B (11.5f), bright, C },
        { "level A +3", [] (auto& s) { s.set (Ids::levelA, 3.0); }, { 95, 588, 100, 18 }, "3.0 dB", B (11), accent, C },
        { "level B -3.5", [] (auto& s) { s.set (Ids::levelB, -3.5); }, { 680, 588, 100, 18 }, "-3.5 dB", B (11), accent, C },
        { "tilt A +0.0004", [] (auto& s) { s.set (Ids::tiltA, 0.0004f); }, { 220, 588, 100, 18 }, "0.0 dB", B (11), accent, C },
        { "tilt A +0.04", [] (auto& s) { s.set (Ids::tiltA, 0.04f); }, { 220, 588, 100, 18 }, "+0.0 dB", B (11), accent, C },
        { "tilt B +1.2", [] (auto& s) { s.set (Ids::tiltB, 1.2f); }, { 805, 588, 100, 18 }, "+1.2 dB", B (11), accent, C },
        { "caption", asIs, { 25, 624, 950, 20 }, "DUAL IR ENGINE   |   A/B BLEND   |   INDEPENDENT LEVEL / TILT", B (10.5f), dim, C },
        { "chain", asIs, { 455, 967, 517, 18 }, "IR -> REFINE -> GUITAR EQ -> HARSH -> PALM -> MONO MAKER -> WIDTH",
          Rg (11), 0xd6aeb9c5, Rt },
    });
}

// post(tilt) builds a change that switches to post mode and sets the post tilt.
TEST (EditorPaint, PostModeTitlesReadoutAndFooter)
{
    const auto post = [] (double tilt) { return [tilt] (EditorPaintState& s) { s.post = true; s.set (Ids::postTilt, tilt); }; };

    expectTexts ({
        { "title", post (0.0), { 20, 132, 960, 30 }, "POST TILT EQ", B (21), bright, C },
        { "pivot", post (0.0), { 20, 160, 960, 18 }, "500 Hz PIVOT", B (10.5f), dim, C },
        { "tilt +1.5", post (1.5), { 20, 472, 960, 26 }, "+1.5 dB", B (17), accent, C },
        { "tilt 0.0004", post (0.0004f), { 20, 472, 960, 26 }, "0.0 dB", B (17), accent, C },
        { "tilt -2", post (-2.0), { 20, 472, 960, 26 }, "-2.0 dB", B (17), accent, C },
        { "caption", post (0.0), { 25, 624, 950, 20 }, "POST PROCESSING   |   IR / REFINE OFF", B (10.5f), dim, C },
        { "maker", post (0.0), { 28, 967, 400, 18 }, "Ondrel Hollvane  |  base engine", Rg (11), 0xd6aeb9c5, L },
        { "chain", post (0.0), { 455, 967, 517, 18 }, "POST -> TILT EQ -> GUITAR EQ -> HARSH -> PALM -> MONO MAKER -> WIDTH",
          Rg (11), 0xd6aeb9c5, Rt },
    });

    // The main panel is drawn again over the centre column, and nothing of the
    // column or of the IR-mode labels and readouts comes after it: on the
    // panel stand the POST titles and the POST tilt alone.
    const juce::Rectangle<float> mainPanel { 20.0f, 104.0f, 960.0f, 510.0f };
    // Searching from the end finds the last fill of the main panel, which is the one drawn again
    // over the centre column.
    const auto items = hollvane::editorPaintItems (with (post (1.5)));
    const auto panelAgain = std::find_if (items.rbegin(), items.rend(), [&] (const PaintItem& item)
    {
        return item.kind == PaintItem::Kind::fill && item.area == mainPanel;
    });
    ASSERT_NE (panelAgain, items.rend());

    std::vector<juce::String> onPanel;

    // base() of the reverse iterator points to the item just after that fill, so only what is
    // painted over the panel is collected.
    for (auto item = panelAgain.base(); item != items.end(); ++item)
        if (item->kind == PaintItem::Kind::text && mainPanel.contains (item->area))
            onPanel.push_back (item->text);

    EXPECT_EQ (onPanel, (std::vector<juce::String> { "POST TILT EQ", "500 Hz PIVOT", "+1.5 dB" }));

    // And in IR mode the POST tilt is not shown.
    EXPECT_FALSE (contains (allTexts (hollvane::editorPaintItems (with ([] (auto& s) { s.set (Ids::postTilt, 1.5); }))), "+1.5 dB"));
}

// HP 89.87 keeps two decimals while 120 shows "120 Hz", and LP 7886 becomes "7.9 kHz". Mono maker
// reads "OFF" at 19.9 and "20 Hz" at 20. Width keeps "62.5%" but shows "100%" without decimals.
TEST (EditorPaint, LowerSectionTexts)
{
    expectTexts ({
        { "HP default", [] (auto& s) { s.set (Ids::guitarEqHp, 89.87f); }, { 38, 806, 72, 16 }, "89.87 Hz", B (11.5f), accent, C },
        { "HP 120", [] (auto& s) { s.set (Ids::guitarEqHp, 120.0); }, { 38, 806, 72, 16 }, "120 Hz", B (11.5f), accent, C },
        { "LP default", [] (auto& s) { s.set (Ids::guitarEqLp, 7886.0); }, { 310, 806, 64, 16 }, "7.9 kHz", B (11.5f), accent, C },
        { "LP top", [] (auto& s) { s.set (Ids::guitarEqLp, 16000.0); }, { 310, 806, 64, 16 }, "16.0 kHz", B (11.5f), accent, C },
        { "HP label", asIs, { 41, 789, 38, 16 }, "HP", B (10.4f), bright, C },
        { "2.2k label", asIs, { 221, 789, 38, 16 }, "2.2k", B (10.4f), dim, C },
        { "LP label", asIs, { 329, 789, 38, 16 }, "LP", B (10.4f), bright, C },
        { "scale top", asIs, { 46, 684, 20, 12 }, "+6", B (8.4f), 0xebaeb9c5, L },
        { "scale 0", asIs, { 46, 713, 20, 12 }, "0", B (8.4f), 0xebaeb9c5, L },
        { "scale bottom", asIs, { 46, 775, 24, 12 }, "-12", B (8.4f), 0xebaeb9c5, L },
        { "harsh freq", [] (auto& s) { s.set (Ids::harshFrequency, 2400.0); }, { 388, 764, 90, 18 }, "2.4 kHz", B (12.5f), accent, C },
        { "harsh cut", [] (auto& s) { s.set (Ids::harshReduction, 12.0); }, { 522, 764, 90, 18 }, "12.0 dB", B (12.5f), accent, C },
        { "freq", asIs, { 392, 748, 82, 16 }, "FREQ", B (11), dim, C },
        { "cut", asIs, { 526, 748, 82, 16 }, "CUT", B (11), dim, C },
        { "bands", asIs, { 402, 786, 82, 15 }, "BANDS", B (10.5f), dim, C },
        { "hf comp", asIs, { 516, 786, 82, 15 }, "HF COMP", B (10.5f), dim, C },
        { "thresh", asIs, { 626, 748, 100, 16 }, "THRESH", B (11), dim, C },
        { "range", asIs, { 860, 748, 100, 16 }, "RANGE", B (11), dim, C },
        { "threshold", [] (auto& s) { s.set (Ids::palmMuteThreshold, -30.26); }, { 624, 764, 104, 18 }, "-30.3 dB", B (12.5f), accent, C },
        { "range value", [] (auto& s) { s.set (Ids::palmMuteRange, 3.0); }, { 858, 764, 104, 18 }, "3.0 dB", B (12.5f), accent, C },
        { "threshold in the meter", [] (auto& s) { s.set (Ids::palmMuteThreshold, -42.0); }, { 638, 786, 150, 17 }, "-42.0 dB", B (11), dim, L },
        { "meter title", asIs, { 790, 786, 158, 17 }, "GAIN REDUCTION", B (11), dim, Rt },
        { "meter scale 0", asIs, { 714, 818, 20, 9 }, "0", B (8), 0xf5aeb9c5, L },
        { "meter scale 6", asIs, { 819, 818, 20, 9 }, "6", B (8), 0xf5aeb9c5, C },
        { "meter scale end", asIs, { 908, 818, 36, 9 }, "12 dB", B (8), 0xf5aeb9c5, Rt },
        { "stereo", asIs, { 38, 865, 118, 22 }, "STEREO", B (15), bright, L },
        { "mode", asIs, { 170, 862, 200, 16 }, "MODE", B (11), dim, C },
        { "mono maker", asIs, { 438, 862, 150, 16 }, "MONO MAKER", B (11), dim, C },
        { "width", asIs, { 687, 862, 130, 16 }, "WIDTH", B (11), dim, C },
        { "mono 19.9", [] (auto& s) { s.set (Ids::monoMaker, 19.9); }, { 438, 927, 150, 16 }, "OFF", B (11.5f), accent, C },
        { "mono 20", [] (auto& s) { s.set (Ids::monoMaker, 20.0); }, { 438, 927, 150, 16 }, "20 Hz", B (11.5f), accent, C },
        { "width 62.5", [] (auto& s) { s.set (Ids::width, 62.5); }, { 687, 927, 130, 16 }, "62.5%", B (11.5f), accent, C },
        { "width 100", [] (auto& s) { s.set (Ids::width, 100.0); }, { 687, 927, 130, 16 }, "100%", B (11.5f), accent, C },
        { "maker", asIs, { 28, 967, 400, 18 }, "Ondrel Hollvane  |  base engine", Rg (11), 0xd6aeb9c5, L },
    });
}

// The lit cells follow from the cases: 3.2 dB x 22 / 12 = 5.87, which rounds to 6 cells, and 6 dB
// gives 11. Anything from 12 dB up lights all 22, and no cell lights while palm mute is off.
TEST (EditorPaint, GainReductionMeter)
{
    struct Case { bool on; float gr; int lit; const char* value; juce::uint32 valueColour; };
    const Case cases[] = {
        { false, 12.0f, 0, "-12.0 dB", dim },
        { true, 0.0f, 0, "-0.0 dB", dim },
        { true, 0.05f, 0, "-0.1 dB", dim }, // shown rounded, but not above 0.05
        { true, 0.06f, 0, "-0.1 dB", bright },
        { true, 3.2f, 6, "-3.2 dB", bright },
        { true, 6.0f, 11, "-6.0 dB", bright },
        { true, 12.0f, 22, "-12.0 dB", bright },
        { true, 14.5f, 22, "-14.5 dB", bright },
    };

    for (const bool light : { false, true })
    {
        for (const auto& c : cases)
        {
            const auto state = with ([&] (auto& s) { s.light = light; s.palmMuteOn = c.on; s.gainReductionDb = c.gr; });
            const auto items = hollvane::editorPaintItems (state);
            const auto where = testing::Message() << (light ? "light" : "dark") << " on " << c.on << " gr " << c.gr;

            const auto cells = meterCells (items);
            ASSERT_EQ (cells.size(), 22u) << where;

            // 22 cells and their 21 gaps of 3 (63 pixels) span 226 pixels, so each cell is 163 /
            // 22, about 7.41 wide. Cell i starts at 716 + i x 10.41, and the last one ends at
            // about 942.
            const float width = (226.0f - 63.0f) / 22.0f;

            for (size_t i = 0; i < cells.size(); ++i)
            {
                EXPECT_NEAR (cells[i]->area.getX(), 716.0f + (float) i * (width + 3.0f), 1.0e-4f) << where << " cell " << i;
                EXPECT_NEAR (cells[i]->area.getWidth(), width, 1.0e-4f);
                EXPECT_EQ (cells[i]->corner, 1.7f);

                const juce::uint32 unlit = light ? 0xff929ea7 : 0xff2c3641;
                // Cells below the lit count take the lit colour and the rest take the skin's unlit
                // colour.
                EXPECT_EQ (cells[i]->colour.getARGB(), (int) i < c.lit ? 0xeb2793ffu : unlit) << where << " cell " << i;
            }

            const auto value = textsIn (items, { 640, 800, 74, 22 });
            ASSERT_EQ (value.size(), 1u);
            EXPECT_EQ (value.front()->text, c.value) << where;
            EXPECT_EQ (value.front()->font, B (18));
            EXPECT_EQ (value.front()->justification.getFlags(), Rt.getFlags());

            // The light skin maps the two dark text colours to its own pair, and the dark skin
            // keeps the case's colour.
            const juce::uint32 expectedColour = light ? (c.valueColour == bright ? 0xff172029 : 0xff2d3943) : c.valueColour;
            EXPECT_EQ (value.front()->colour.getARGB(), expectedColour) << where;
        }
    }
}

// The tracks run from 688 (top of the range) to 782 (bottom), 94 pixels in all. Gain 0 is 6 dB
// below the +6 top of an 18 dB range, a third of the way down, so 688 + 94 / 3. The high-pass at
// 110 Hz is half of the way through 40..180 Hz, so 735. Values past either end are clamped to the
// track.
TEST (EditorPaint, EqThumbsFollowTheirValuesWithinTheTracks)
{
    struct Case { const char* what; int node; double value; float thumbCentre; };
    const Case cases[] = {
        { "gain at +6", 1, 6.0, 688.0f },
        { "gain above +6", 3, 9.0, 688.0f },
        { "gain at 0", 4, 0.0, 688.0f + 94.0f / 3.0f },
        { "gain at -12", 5, -12.0, 782.0f },
        { "gain below -12", 7, -20.0, 782.0f },
        { "high-pass at its lowest", 0, 40.0, 782.0f },
        { "high-pass at its highest", 0, 180.0, 688.0f },
        { "high-pass midway", 0, 110.0, 735.0f },
        { "low-pass at its lowest", 8, 4000.0, 782.0f },
        { "low-pass at its highest", 8, 16000.0, 688.0f },
    };

    for (const auto& c : cases)
    {
        // Each case sets only its node's parameter, and the state uses the node's own parameter id
        // from the node table.
        const auto items = hollvane::editorPaintItems (with ([&] (auto& s) { s.set (hollvane::eqNodes[(size_t) c.node].parameter, c.value); }));
        const auto* thumb = eqThumb (items, c.node);
        ASSERT_NE (thumb, nullptr) << c.what;
        EXPECT_NEAR (thumb->area.getCentreY(), c.thumbCentre, 1.0e-3f) << c.what;
        EXPECT_EQ (thumb->colour.getARGB(), 0xff0f151bu) << c.what;
    }

    // Every track, its seven ticks and its label, at the node's x.
    const auto items = hollvane::editorPaintItems (with (asIs));

    // Each tick is 12 wide and 1 high, centred on the node's x. The one at y 719 is stronger
    // (alpha 242) than the rest (148).
    for (const auto& node : hollvane::eqNodes)
    {
        const float x = (float) node.x;
        int ticks = 0;

        for (const auto& item : items)
            if (item.kind == PaintItem::Kind::fill && item.area.getX() == x - 6.0f && item.area.getWidth() == 12.0f)
            {
                EXPECT_EQ (item.area.getHeight(), 1.0f);
                EXPECT_EQ (item.colour.getAlpha(), item.area.getY() == 719.0f ? 242 : 148) << node.label << " " << item.area.getY();
                ++ticks;
            }

        EXPECT_EQ (ticks, 7) << node.label;
        // The node's label box is 38 wide, centred on its x, at y 789.
        EXPECT_EQ (textsIn (items, { node.x - 19, 789, 38, 16 }).size(), 1u) << node.label;
    }
}

TEST (EditorPaint, CollapsedDrawsNothingBelowTheCaption)
{
    for (const bool post : { false, true })
    {
        // Collapsing is checked in both modes.
        const auto items = hollvane::editorPaintItems (with ([post] (auto& s) { s.post = post; s.expanded = false; }));

        for (const auto& item : items)
        {
            // For a line, the higher of its two endpoints is taken; other items use the top of
            // their area. Everything must stay at or above 624, the caption's top.
            const auto top = item.kind == PaintItem::Kind::line ? std::min (item.segment.getStartY(), item.segment.getEndY())
                                                               : item.area.getY();
            EXPECT_LE (top, 624.0f) << item.text << " at " << item.area.toString();
        }

        EXPECT_FALSE (contains (allTexts (items), "Ondrel Hollvane  |  base engine"));
        EXPECT_FALSE (contains (allTexts (items), "GAIN REDUCTION"));
    }

    const auto expanded = allTexts (hollvane::editorPaintItems (with (asIs)));
    EXPECT_TRUE (contains (expanded, "Ondrel Hollvane  |  base engine"));
    EXPECT_TRUE (contains (expanded, "GAIN REDUCTION"));
}

TEST (EditorPaint, LightSkinMapsThePaletteAndKeepsTheAccent)
{
    // The skins must paint the same number of items, so the light skin changes colours and leaves
    // the drawing as it is.
    const auto dark = hollvane::editorPaintItems (with (asIs));
    const auto light = hollvane::editorPaintItems (with ([] (auto& s) { s.light = true; }));
    ASSERT_EQ (dark.size(), light.size());

    const auto colourOfText = [] (const std::vector<PaintItem>& items, R box) { return textsIn (items, box).front()->colour.getARGB(); };

    EXPECT_EQ (colourOfText (light, { 394, 145, 212, 26 }), 0xff172029u);  // REFINE
    EXPECT_EQ (colourOfText (light, { 394, 171, 212, 18 }), 0xff2d3943u);  // ADAPTIVE VOICING
    EXPECT_EQ (colourOfText (light, { 119, 20, 40, 42 }), accent);         // "el"
    EXPECT_EQ (colourOfText (light, { 440, 326, 120, 32 }), accent);       // Refine value
    EXPECT_EQ (colourOfText (light, { 28, 967, 400, 18 }), 0xd62d3943u);   // footer at alpha 0.84

    // fillAt returns 0 when no fill has that exact area. No expected colour is 0, so a missing
    // fill fails the comparison.
    const auto fillAt = [] (const std::vector<PaintItem>& items, juce::Rectangle<float> area)
    {
        for (const auto& item : items)
            if (item.kind == PaintItem::Kind::fill && item.area == area)
                return item.colour.getARGB();

        return juce::uint32 {};
    };

    struct Fill { juce::Rectangle<float> area; juce::uint32 dark, light; };
    const Fill fills[] = {
        { { 20, 104, 960, 510 }, 0xff171d24, 0xffeef2f4 },  // main panel
        { { 394, 130, 212, 465 }, 0xff141b22, 0xffe5eaed }, // centre column
        { { 44, 678, 326, 145 }, 0xff131920, 0xffd7dee3 },  // EQ graph box
        { { 58, 688, 4, 94 }, 0xff27313b, 0xff586772 },     // HP node's track
        { { 52, 719, 310, 1 }, 0xb233404d, 0xb29eabb4 },    // 0 dB line at alpha 0.7 (0.7 x 255 rounds to 178)
        { { 28, 960, 944, 1 }, 0xff44515f, 0xff4d5c67 },    // footer line
    };

    for (const auto& f : fills)
    {
        EXPECT_EQ (fillAt (dark, f.area), f.dark) << f.area.toString();
        EXPECT_EQ (fillAt (light, f.area), f.light) << f.area.toString();
    }
}

TEST (EditorPaint, EveryTextFitsItsBox)
{
    // Long readouts of each kind, in both modes and skins.
    const Change states[] = {
        asIs,
        [] (auto& s) { s.light = true; s.post = true; s.set (Ids::postTilt, -5.95); },
        [] (auto& s)
        {
            s.set (Ids::refine, 2.0); s.set (Ids::body, -1.0); s.set (Ids::soul, -1.0); s.set (Ids::blend, 0.55);
            s.set (Ids::levelA, -23.95); s.set (Ids::levelB, -24.0); s.set (Ids::tiltA, -5.95); s.set (Ids::tiltB, 5.95);
            s.set (Ids::guitarEqHp, 123.4567); s.set (Ids::guitarEqLp, 15999.0);
            s.set (Ids::harshFrequency, 7999.0); s.set (Ids::harshReduction, 23.95);
            s.set (Ids::palmMuteThreshold, -59.95); s.set (Ids::palmMuteRange, 11.95);
            s.set (Ids::monoMaker, 399.0); s.set (Ids::width, 66.6667); s.palmMuteOn = true; s.gainReductionDb = 11.96f;
        },
    };

    // Each state covers long readouts of one kind, so every text box is measured at its widest
    // content.
    for (const auto& change : states)
    {
        for (const auto& item : hollvane::editorPaintItems (with (change)))
        {
            if (item.kind != PaintItem::Kind::text)
                continue;

            // The width is measured with the real font the item describes, and both the width and
            // the height must fit the box.
            const auto font = item.font.make();
            EXPECT_LE (font.getStringWidthFloat (item.text), item.area.getWidth()) << item.text << " in " << item.area.toString();
            EXPECT_LE (font.getHeight(), item.area.getHeight()) << item.text << " in " << item.area.toString();
        }
    }
}

//==============================================================================
namespace
{
    // This fixture has a live editor, unlike the tests above, which build the state by hand.
    class EditorPaintFromControls : public EditorTest {};
} // namespace

// The state here comes from the editor's paintState after setting parameters, so each case checks
// the wiring from parameter to readout as well as the formatting. For example, LP 12345 reads
// "12.3 kHz".
TEST_F (EditorPaintFromControls, EachReadoutShowsItsParameter)
{
    struct Case { const char* id; float value; R box; const char* text; };
    const Case cases[] = {
        { Ids::refine, 1.66f, { 440, 326, 120, 32 }, "166%" },
        { Ids::body, 0.35f, { 404, 496, 86, 15 }, "+35" },
        { Ids::soul, -1.0f, { 510, 496, 86, 15 }, "-100" },
        { Ids::blend, 0.3f, { 394, 570, 212, 15 }, "A 70 / 30 B" },
        { Ids::levelA, 3.0f, { 95, 588, 100, 18 }, "3.0 dB" },
        { Ids::tiltA, 0.04f, { 220, 588, 100, 18 }, "+0.0 dB" },
        { Ids::levelB, -3.5f, { 680, 588, 100, 18 }, "-3.5 dB" },
        { Ids::tiltB, 1.2f, { 805, 588, 100, 18 }, "+1.2 dB" },
        { Ids::guitarEqHp, 120.0f, { 38, 806, 72, 16 }, "120 Hz" },
        { Ids::guitarEqLp, 12345.0f, { 310, 806, 64, 16 }, "12.3 kHz" },
        { Ids::harshFrequency, 5600.0f, { 388, 764, 90, 18 }, "5.6 kHz" },
        { Ids::harshReduction, 20.0f, { 522, 764, 90, 18 }, "20.0 dB" },
        { Ids::palmMuteThreshold, -30.0f, { 624, 764, 104, 18 }, "-30.0 dB" },
        { Ids::palmMuteRange, 9.0f, { 858, 764, 104, 18 }, "9.0 dB" },
        { Ids::monoMaker, 150.0f, { 438, 927, 150, 16 }, "150 Hz" },
        { Ids::width, 62.5f, { 687, 927, 130, 16 }, "62.5%" },
    };

    for (const auto& c : cases)
    {
        setPlain (c.id, c.value);
        const auto items = hollvane::editorPaintItems (editor->paintState());
        const auto found = textsIn (items, c.box);
        ASSERT_EQ (found.size(), 1u) << c.id;
        EXPECT_EQ (found.front()->text, c.text) << c.id;
    }

    // The two frequency nodes' defaults, as a new project shows them.
    setPlain (Ids::guitarEqHp, 89.87f);
    // 7885.94 rounds to "7.9 kHz", and 89.87 keeps its two decimals.
    setPlain (Ids::guitarEqLp, 7885.94f);
    const auto items = hollvane::editorPaintItems (editor->paintState());
    EXPECT_EQ (textsIn (items, { 38, 806, 72, 16 }).front()->text, "89.87 Hz");
    EXPECT_EQ (textsIn (items, { 310, 806, 64, 16 }).front()->text, "7.9 kHz");

    // Post mode is switched on by its parameter, and the post tilt readout follows.
    setPlain (Ids::postMode, 1.0f);
    setPlain (Ids::postTilt, -2.5f);
    const auto post = hollvane::editorPaintItems (editor->paintState());
    EXPECT_EQ (textsIn (post, { 20, 472, 960, 26 }).front()->text, "-2.5 dB");
}

TEST_F (EditorPaintFromControls, ModeSkinSectionMeterAndNodesComeFromTheEditor)
{
    setPlain (Ids::stereoLr, 1.0f);
    setPlain (Ids::palmMuteOn, 1.0f);
    setPlain (Ids::guitarEq800, -12.0f);
    // The published reduction reaches the state only after timerCallback, and pump lets the theme
    // click's work run before the state is read.
    publishGainReduction (processor, 6.0f);
    editor->timerCallback();
    editor->themeButton.triggerClick();
    pump (10);
    editor->setPostSectionExpanded (false);

    const auto s = editor->paintState();
    EXPECT_TRUE (s.lr);
    EXPECT_FALSE (s.post);
    EXPECT_TRUE (s.palmMuteOn);
    EXPECT_TRUE (s.light);
    EXPECT_FALSE (s.expanded);
    EXPECT_FLOAT_EQ (s.gainReductionDb, 6.0f);
    EXPECT_EQ (s.highPassRange, juce::Range<double> (40.0, 180.0));
    EXPECT_EQ (s.lowPassRange, juce::Range<double> (4000.0, 16000.0));
    EXPECT_DOUBLE_EQ (s.value (Ids::guitarEq800), -12.0);
    // Node 4 at its lowest value, -12, has height 0.
    EXPECT_DOUBLE_EQ (hollvane::eqNodeHeight (s, 4), 0.0);
}

TEST_F (EditorPaintFromControls, EachNodeShowsItsOwnParameterAndUnshownControlsLeaveTheSnapshot)
{
    // The graph's nodes left to right, each with its parameter and the lowest
    // value of its track.
    const std::pair<const char*, float> nodes[] = {
        { Ids::guitarEqHp, 40.0f }, { Ids::guitarEq150, -12.0f }, { Ids::guitarEq250, -12.0f },
        { Ids::guitarEqLowMid, -12.0f }, { Ids::guitarEq800, -12.0f }, { Ids::guitarEqMid, -12.0f },
        { Ids::guitarEqPresence, -12.0f }, { Ids::guitarEq6k, -12.0f }, { Ids::guitarEqLp, 4000.0f },
    };

    // Setting one node to its lowest value must bring its height to 0 and leave all eight other
    // heights as they were. This catches a node wired to another node's parameter.
    for (int node = 0; node < 9; ++node)
    {
        const auto before = editor->paintState();
        setPlain (nodes[node].first, nodes[node].second);
        const auto after = editor->paintState();

        for (int other = 0; other < 9; ++other)
        {
            // The other nodes are compared with their heights taken before the change, not with
            // fixed numbers.
            const double expected = other == node ? 0.0 : hollvane::eqNodeHeight (before, other);
            EXPECT_DOUBLE_EQ (hollvane::eqNodeHeight (after, other), expected) << nodes[node].first << ", node " << other;
        }
    }

    // Paint shows no value of HF COMP and BANDS: moving them leaves the
    // snapshot as it was, so the window around them is not repainted.
    const auto before = editor->paintState();
    setPlain (Ids::harshHfComp, 4.0f);
    setPlain (Ids::harshOctaves, 0.0f);
    // Equal snapshots mean no repaint is needed, so the two controls that paint shows no value for
    // must leave the state equal.
    EXPECT_TRUE (editor->paintState() == before);

    // Width is shown, so changing it must change the snapshot.
    setPlain (Ids::width, 50.0f);
    EXPECT_FALSE (editor->paintState() == before);
}
