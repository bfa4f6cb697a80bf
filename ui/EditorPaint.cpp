// The editor's own drawing: the header, the panels and their captions, the
// readouts of every knob and slider, the guitar-EQ graph, the gain-reduction
// meter and the footer. It is built as a list of items from a small state, so
// that a test can read what is drawn, and painting stays a loop over the list.
// Where and how a control's value reads is its row's business (the editor's
// control table); this file only knows how each format writes a number.

#include "ui/EditorPaint.h"

#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/Palette.h"

namespace hollvane
{

// The item keeps only boldness and height; the juce::Font itself is built here, when the item is
// drawn.
juce::Font PaintFont::make() const
{
    return bold ? boldFont (height) : regularFont (height);
}

namespace
{
    using R = juce::Rectangle<int>;

    const auto centred = juce::Justification::centred;
    const auto left = juce::Justification::centredLeft;
    const auto right = juce::Justification::centredRight;

    // Short builders for a bold (B) or regular (Rg) PaintFont of a given height, used by every
    // write below.
    PaintFont B (float height) { return { true, height }; }
    PaintFont Rg (float height) { return { false, height }; }

    const juce::uint32 text = skin::text, dim = skin::dim, accent = accentArgb;
    const juce::uint32 panelFill = skin::panel, panelEdge = skin::panelEdge, innerFill = skin::inner, innerEdge = skin::innerEdge;
    const juce::uint32 boxFill = skin::box;

    // Number formats of the readouts.
    juce::String oneDecimal (double v) { return juce::String (v, 1); }
    juce::String plain (double v) { return juce::String (v); }

    // Rounds to whole percent before choosing the sign. For example, 0.25 gives 25 and reads
    // "+25", -0.1 reads "-10", and 0 reads "0" with no sign, since only n > 0 gets a plus.
    juce::String signedPercent (double v)
    {
        const int n = juce::roundToInt (v * 100.0);
        return n > 0 ? "+" + juce::String (n) : juce::String (n);
    }

    juce::String decibels (double v, bool plusAboveZero)
    {
        // Values at or below 0.0005 get no plus, and negative values carry their own minus from
        // oneDecimal. For example, 2.5 with plusAboveZero reads "+2.5 dB", and 2.5 without it
        // reads "2.5 dB".
        return (plusAboveZero && v > 0.0005 ? "+" : "") + oneDecimal (v) + " dB";
    }

    // Takes hertz and writes kilohertz to one decimal, so 6500 reads "6.5 kHz".
    juce::String kilohertz (double hz) { return oneDecimal (hz / 1000.0) + " kHz"; }

    juce::String readoutText (ReadoutFormat format, double v, const EditorPaintState& s)
    {
        switch (format)
        {
            // Scales in single precision before rounding, so 0.456 becomes 45.6 and reads "46%".
            case ReadoutFormat::roundedPercent: return juce::String (juce::roundToInt ((float) v * 100.0f)) + "%";
            case ReadoutFormat::signedPercent:  return signedPercent (v);
            case ReadoutFormat::decibels:       return decibels (v, false);
            case ReadoutFormat::signedDecibels: return decibels (v, true);
            case ReadoutFormat::hertz:          return plain (v) + " Hz";
            case ReadoutFormat::kilohertz:      return kilohertz (v);
            // Anything below 20 reads OFF, so 19.9 reads "OFF" while 20 is written in Hz.
            case ReadoutFormat::hertzOrOff:     return v < 20.0 ? juce::String ("OFF") : plain (v) + " Hz";
            case ReadoutFormat::plainPercent:   return plain (v) + "%";

            case ReadoutFormat::blendShares:
            {
                // In L/R mode the value is ignored.
                if (s.lr)
                    return "L / R MODE";

                // v is B's share of the blend and A takes the rest, so 0.3 gives b = 30 and reads
                // "A 70 / 30 B".
                const int b = juce::roundToInt ((float) v * 100.0f);
                return "A " + juce::String (100 - b) + " / " + juce::String (b) + " B";
            }
        }

        // Reached only when format holds no listed enumerator; the readout is then empty text.
        return {};
    }

    /** Collects the items, in drawing order. */
    struct Items
    {
        // Drawn front to back in this order, so a later item covers an earlier one where they
        // overlap.
        std::vector<PaintItem> list;

        // Appends a blank item and hands back a reference for the caller to fill in. The reference
        // can be invalidated by the next emplace_back, so every caller finishes with it before
        // adding another item.
        PaintItem& add (PaintItem::Kind kind, juce::Colour colour)
        {
            auto& item = list.emplace_back();
            item.kind = kind;
            item.colour = colour;
            return item;
        }

        void fill (juce::Rectangle<float> area, float corner, juce::Colour colour)
        {
            auto& item = add (PaintItem::Kind::fill, colour);
            item.area = area;
            item.corner = corner;
        }

        void outline (juce::Rectangle<float> area, float corner, float thickness, juce::Colour colour)
        {
            auto& item = add (PaintItem::Kind::outline, colour);
            item.area = area;
            item.corner = corner;
            item.thickness = thickness;
        }

        // The outline is added after the fill on the same area and corner, so the edge is drawn
        // over the fill's border.
        void panel (R area, float corner, juce::uint32 inside, juce::uint32 edge, float thickness)
        {
            fill (area.toFloat(), corner, themeColour (inside));
            outline (area.toFloat(), corner, thickness, themeColour (edge));
        }

        /** JUCE's horizontal line: one unit high at a whole y. */
        void horizontalLine (int y, float from, float to, juce::Colour colour)
        {
            // A filled rectangle one unit high from x = from to x = to; to must not be less than
            // from, or the width goes negative.
            fill ({ from, (float) y, to - from, 1.0f }, 0.0f, colour);
        }

        void line (juce::Line<float> segment, float thickness, juce::Colour colour)
        {
            // Only the segment is stored, not an area: drawPaintItems culls line items by the
            // bounds of their two end points.
            auto& item = add (PaintItem::Kind::line, colour);
            item.segment = segment;
            item.thickness = thickness;
        }

        void ellipse (juce::Rectangle<float> area, float thickness, juce::Colour colour)
        {
            auto& item = add (PaintItem::Kind::ellipseOutline, colour);
            item.area = area;
            item.thickness = thickness;
        }

        void write (const juce::String& words, R area, PaintFont font, juce::Colour colour, juce::Justification just)
        {
            auto& item = add (PaintItem::Kind::text, colour);
            item.area = area.toFloat();
            item.text = words;
            item.font = font;
            item.justification = just;
        }

        void write (const juce::String& words, R area, PaintFont font, juce::uint32 dark, juce::Justification just)
        {
            write (words, area, font, themeColour (dark), just);
        }
    };

    void header (Items& d)
    {
        // The stroke is added after the ring, so it is drawn across it.
        d.ellipse ({ 24.0f, 24.0f, 34.0f, 34.0f }, 2.5f, themeColour (text));
        d.line ({ 27.0f, 55.0f, 56.0f, 25.0f }, 3.5f, themeColour (accent));

        // Each word of the name is split into two items so that its second part can take the
        // accent colour.
        d.write ("Ondr", { 69, 20, 58, 42 }, B (25), text, left);
        d.write ("el", { 119, 20, 40, 42 }, B (25), accent, left);
        d.write ("Holl", { 401, 17, 105, 44 }, B (34), text, right);
        d.write ("vane", { 506, 17, 78, 44 }, B (34), accent, left);
        d.write ("by Ondrel", { 0, 56, 1000, 16 }, Rg (11), dim, centred);
        d.write ("ADAPTIVE CABINET PROCESSOR  |  " JucePlugin_VersionString, { 0, 76, 1000, 18 }, B (11.5f), dim, centred);
    }

    void centreColumn (Items& d)
    {
        // Sits inside the main panel, which editorPaintItems adds just before calling this.
        d.panel ({ 394, 130, 212, 465 }, 10.0f, innerFill, innerEdge, 1.0f);

        d.write ("REFINE", { 394, 145, 212, 26 }, B (20), text, centred);
        d.write ("ADAPTIVE VOICING", { 394, 171, 212, 18 }, B (11.5f), dim, centred);

        // The box the Refine readout sits in.
        d.panel ({ 440, 326, 120, 32 }, 7.0f, boxFill, panelEdge, 1.1f);
        d.write ("0%", { 405, 307, 45, 18 }, Rg (10.5f), dim, left);
        d.write ("200%", { 550, 307, 45, 18 }, Rg (10.5f), dim, right);

        d.horizontalLine (391, 414.0f, 586.0f, themeColour (innerEdge));
        d.write ("FINE TUNING", { 394, 395, 212, 18 }, B (12.5f), text, centred);
        d.write ("ADAPTIVE OVERRIDE", { 394, 411, 212, 15 }, B (9.8f), dim, centred);
        d.write ("BODY", { 404, 480, 86, 16 }, B (10.5f), text, centred);
        d.write ("SOUL", { 510, 480, 86, 16 }, B (10.5f), text, centred);
        d.horizontalLine (518, 414.0f, 586.0f, themeColour (innerEdge));
    }

    // Shared by the captions of both modes; only one mode's labels are drawn at a time, so they
    // never overlap.
    const R captionArea { 25, 624, 950, 20 };

    void irModeLabels (Items& d)
    {
        d.write ("IR BLEND", { 394, 523, 212, 16 }, B (10.5f), text, centred);

        // Each label is centred in a 100-wide box starting at its x.
        for (const auto& [label, x] : { std::pair { "LEVEL A", 95 }, std::pair { "TILT A", 220 },
                                        std::pair { "LEVEL B", 680 }, std::pair { "TILT B", 805 } })
            d.write (label, { x, 493, 100, 20 }, B (11.5f), text, centred);

        d.write ("DUAL IR ENGINE   |   A/B BLEND   |   INDEPENDENT LEVEL / TILT", captionArea, B (10.5f), dim, centred);
    }

    void postModeLabels (Items& d)
    {
        // Same rectangle as the main panel, added after centreColumn, so in post mode its fill
        // covers everything the centre column drew.
        d.panel ({ 20, 104, 960, 510 }, 12.0f, panelFill, panelEdge, 1.2f);

        d.write ("POST TILT EQ", { 20, 132, 960, 30 }, B (21), text, centred);
        d.write ("500 Hz PIVOT", { 20, 160, 960, 18 }, B (10.5f), dim, centred);
        d.write ("POST PROCESSING   |   IR / REFINE OFF", captionArea, B (10.5f), dim, centred);
    }

    float eqNodeY (const EditorPaintState& s, int node)
    {
        // A height of 1 puts the node at eqTrackTop, and 0 puts it at the track's bottom,
        // eqTrackTop + eqTrackLength; y grows downward.
        return eqTrackTop + (float) (1.0 - eqNodeHeight (s, node)) * eqTrackLength;
    }

    void eqGraph (Items& d, const EditorPaintState& s)
    {
        d.fill ({ 44.0f, 678.0f, 326.0f, 145.0f }, 6.0f, themeColour (boxFill));

        d.horizontalLine (719, 52.0f, 362.0f, themeColour (innerEdge).withAlpha (0.7f));

        const auto scale = themeColour (dim).withAlpha (0.92f);
        d.write ("+6", { 46, 684, 20, 12 }, B (8.4f), scale, left);
        d.write ("0", { 46, 713, 20, 12 }, B (8.4f), scale, left);
        d.write ("-12", { 46, 775, 24, 12 }, B (8.4f), scale, left);

        // One track, tick set, thumb and label per node, at the node's fixed x. The thumb's height
        // comes from eqNodeHeight.
        for (int node = 0; node < (int) eqNodes.size(); ++node)
        {
            const auto& n = eqNodes[(size_t) node];
            const float x = (float) n.x;
            const float y = eqNodeY (s, node);

            d.fill ({ x - 2.0f, eqTrackTop, 4.0f, eqTrackLength }, 2.0f, themeColour (skin::track));

            // Seven ticks spaced evenly from the top of the track to its bottom; the third (j ==
            // 2) is drawn more opaque than the rest.
            for (int j = 0; j <= 6; ++j)
                d.horizontalLine (juce::roundToInt (eqTrackTop + eqTrackLength * (float) j / 6.0f), x - 6.0f, x + 6.0f,
                                  themeColour (skin::trackTick).withAlpha (j == 2 ? 0.95f : 0.58f));

            // An 18 by 8 thumb centred on the node's x and its computed y, filled first and then
            // outlined in the accent colour.
            const juce::Rectangle<float> thumb { x - 9.0f, y - 4.0f, 18.0f, 8.0f };
            d.fill (thumb, 2.0f, themeColour (skin::field));
            d.outline (thumb, 2.0f, 1.5f, themeColour (accent));

            // Frequency nodes' labels use the text colour and gain nodes' labels the dimmer
            // colour.
            d.write (n.label, { n.x - 19, 789, 38, 16 }, B (10.4f), n.frequency ? text : dim, centred);
        }
    }

    void harshControl (Items& d)
    {
        d.write ("FREQ", { 392, 748, 82, 16 }, B (11), dim, centred);
        d.write ("CUT", { 526, 748, 82, 16 }, B (11), dim, centred);
        d.write ("BANDS", { 402, 786, 82, 15 }, B (10.5f), dim, centred);
        d.write ("HF COMP", { 516, 786, 82, 15 }, B (10.5f), dim, centred);
    }

    /** How many of the meter's 22 cells a gain reduction lights (12 dB is all). */
    int litMeterCells (const EditorPaintState& s)
    {
        if (! s.palmMuteOn)
            return 0;

        // Zero while palm mute is off. Otherwise 12 dB fills all 22 cells: 6 dB gives 0.5 × 22 =
        // 11 cells, 15 dB is clamped to 22, and a negative value to 0.
        return juce::jlimit (0, 22, juce::roundToInt (juce::jlimit (0.0f, 1.0f, s.gainReductionDb / 12.0f) * 22.0f));
    }

    void palmMuteControl (Items& d, const EditorPaintState& s)
    {
        d.write ("THRESH", { 626, 748, 100, 16 }, B (11), dim, centred);
        d.write ("RANGE", { 860, 748, 100, 16 }, B (11), dim, centred);

        const auto meter = gainReductionMeterArea.toFloat();
        d.fill (meter, 6.0f, themeColour (boxFill));
        d.write ("GAIN REDUCTION", { 790, 786, 158, 17 }, B (11), dim, right);

        // Not a control's value: the meter's own readout, of the processor's
        // gain reduction.
        const float gr = s.gainReductionDb;
        // The minus is prefixed to the stored reduction. The text is bright only while palm mute
        // is on and the reduction is above 0.05 dB.
        d.write ("-" + oneDecimal (gr) + " dB", { 640, 800, 74, 22 }, B (18), s.palmMuteOn && gr > 0.05f ? text : dim, right);

        const int lit = litMeterCells (s);
        // 22 cells with 21 gaps of 3 between them fill 226 units: each cell is 163 / 22 ≈ 7.41
        // wide, so the row runs from x = 716 to 942.
        const float cell = (226.0f - 63.0f) / 22.0f;

        for (int i = 0; i < 22; ++i)
            d.fill ({ 716.0f + (float) i * (cell + 3.0f), 805.0f, cell, 12.0f }, 1.7f,
                    i < lit ? themeColour (accent).withAlpha (0.92f) : themeColour (skin::meterCellOff));

        const auto scale = themeColour (dim).withAlpha (0.96f);
        d.write ("0", { 714, 818, 20, 9 }, B (8), scale, left);
        d.write ("3", { 763, 818, 20, 9 }, B (8), scale, centred);
        d.write ("6", { 819, 818, 20, 9 }, B (8), scale, centred);
        d.write ("9", { 875, 818, 20, 9 }, B (8), scale, centred);
        d.write ("12 dB", { 908, 818, 36, 9 }, B (8), scale, right);

        // Added after the cells and the scale, so the meter's edge stays on top of them.
        d.outline (meter, 6.0f, 1.0f, themeColour (panelEdge));
    }

    void stereoPanel (Items& d)
    {
        d.panel ({ 20, 852, 960, 98 }, 10.0f, panelFill, panelEdge, 1.2f);

        d.write ("STEREO", { 38, 865, 118, 22 }, B (15), text, left);
        d.write ("MODE", { 170, 862, 200, 16 }, B (11), dim, centred);
        d.write ("MONO MAKER", { 438, 862, 150, 16 }, B (11), dim, centred);
        d.write ("WIDTH", { 687, 862, 130, 16 }, B (11), dim, centred);
    }

    // Decides from the mode and the expanded flag whether a row's readout is drawn. Overlay rows
    // never get a readout here, and lower and eqNode rows only while expanded, the same condition
    // under which their panels are drawn.
    bool readoutShown (ControlSection section, const EditorPaintState& s)
    {
        switch (section)
        {
            case ControlSection::always:      return true;
            case ControlSection::irMode:      return ! s.post;
            case ControlSection::postMode:    return s.post;
            case ControlSection::lower:
            case ControlSection::eqNode:      return s.expanded;
            case ControlSection::lowerIrMode: return s.expanded && ! s.post;
            case ControlSection::overlay:     return false;
        }

        return false;
    }

    /** The controls' values, last: each sits on a panel or in a box drawn
        before it, and nothing drawn after would cover it. */
    void controlReadouts (Items& d, const EditorPaintState& s)
    {
        // With no control table attached, only the fixed items are drawn.
        if (s.readouts == nullptr)
            return;

        for (const auto& readout : *s.readouts)
        {
            if (! readoutShown (readout.section, s))
                continue;

            // s.values is indexed by the row's parameter, so it must hold an entry for every
            // parameter a row names.
            const double value = s.values[(size_t) readout.parameter];
            const auto& look = readout.look;

            // With IR A on the left and IR B on the right the blend does
            // nothing, and its readout says so in the captions' colour.
            const bool idle = look.format == ReadoutFormat::blendShares && s.lr;

            // The row's own look decides the area, font, colour and justification; only the blend
            // readout's colour is overridden while it is idle.
            d.write (readoutText (look.format, value, s), look.area, look.font, idle ? dim : look.colour,
                     look.justification);
        }
    }

    void footer (Items& d, const EditorPaintState& s)
    {
        d.horizontalLine (960, 28.0f, 972.0f, themeColour (skin::footerRule));

        const auto colour = themeColour (dim).withAlpha (0.84f);
        d.write ("Ondrel Hollvane  |  base engine", { 28, 967, 400, 18 }, Rg (11), colour, left);
        // The signal chain shown follows the mode: post mode replaces IR and REFINE with POST and
        // TILT EQ.
        d.write (s.post ? "POST -> TILT EQ -> GUITAR EQ -> HARSH -> PALM -> MONO MAKER -> WIDTH"
                        : "IR -> REFINE -> GUITAR EQ -> HARSH -> PALM -> MONO MAKER -> WIDTH",
                 { 455, 967, 517, 18 }, Rg (11), colour, right);
    }
} // namespace

double eqNodeHeight (const EditorPaintState& s, int node)
{
    // Gain nodes map decibels onto the track, and frequency nodes map hertz within a filter's
    // range; both give 0 at the bottom and 1 at the top.
    const double value = s.value (eqNodes[(size_t) node].parameter);

    if (! eqNodes[(size_t) node].frequency)
        return 1.0 - juce::jlimit (0.0, 1.0, (eqMaxGainDb - value) / eqGainSpanDb);

    // Node 0 uses the high-pass range, and every other frequency node the low-pass range. For
    // example, a range of 100 to 300 and a value of 200 gives 0.5.
    const auto range = node == 0 ? s.highPassRange : s.lowPassRange;
    return juce::jlimit (0.0, 1.0, (value - range.getStart()) / range.getLength());
}

// The inverse of eqNodeHeight. mouseDrag in the editor passes the slider's own range and a height
// already clamped to 0..1, so the result stays in range.
double eqNodeValue (juce::Range<double> frequencyRange, int node, double height)
{
    if (eqNodes[(size_t) node].frequency)
        return frequencyRange.getStart() + height * (frequencyRange.getEnd() - frequencyRange.getStart());

    // Height 1 gives eqMaxGainDb, and height 0 gives eqMaxGainDb − eqGainSpanDb.
    return eqGainSpanDb * height + eqMaxGainDb - eqGainSpanDb;
}

std::vector<PaintItem> editorPaintItems (const EditorPaintState& s)
{
    // Kept alive until the list is returned, so every item and its colour is built while the skin
    // chosen by s.light is in use.
    const SkinScope skinInUse (s.light);
    Items d;
    // Reserves room up front; the list still grows if more items are added.
    d.list.reserve (220);

    header (d);
    // Always added. In post mode, postModeLabels adds it again over the centre column.
    d.panel ({ 20, 104, 960, 510 }, 12.0f, panelFill, panelEdge, 1.2f);
    centreColumn (d);

    if (s.post)
        postModeLabels (d);
    else
        irModeLabels (d);

    // The lower panels, the graph, the meter, the stereo panel and the footer exist only while
    // expanded.
    if (s.expanded)
    {
        d.panel ({ 20, 628, 960, 218 }, 12.0f, panelFill, panelEdge, 1.2f);

        for (const auto& [x, w] : { std::pair { 30, 354 }, std::pair { 394, 212 }, std::pair { 616, 354 } })
            d.panel ({ x, 638, w, 198 }, 8.0f, innerFill, innerEdge, 1.0f);

        eqGraph (d, s);
        harshControl (d);
        palmMuteControl (d, s);
        stereoPanel (d);
        footer (d, s);
    }

    // Added after the lower section, so readouts of expanded rows sit over its panels and boxes.
    controlReadouts (d, s);
    return std::move (d.list);
}

void drawPaintItems (juce::Graphics& g, const std::vector<PaintItem>& items)
{
    // Items are culled against the clip region, so a partial repaint draws only what it touches.
    const auto clip = g.getClipBounds().toFloat();

    for (const auto& item : items)
    {
        // Lines are culled by the rectangle spanned by their end points; every other kind uses its
        // area.
        const auto reach = item.kind == PaintItem::Kind::line
                               ? juce::Rectangle<float> (item.segment.getStart(), item.segment.getEnd())
                               : item.area;

        // Grown by the stroke thickness plus one unit, so an edge or line that reaches just
        // outside its area is not culled too early.
        if (! clip.intersects (reach.expanded (item.thickness + 1.0f)))
            continue;

        g.setColour (item.colour);

        switch (item.kind)
        {
            case PaintItem::Kind::fill:
                // A corner of 0, as horizontalLine passes, uses a plain fillRect.
                if (item.corner > 0.0f)
                    g.fillRoundedRectangle (item.area, item.corner);
                else
                    g.fillRect (item.area);
                break;

            case PaintItem::Kind::outline:
                g.drawRoundedRectangle (item.area, item.corner, item.thickness);
                break;

            case PaintItem::Kind::ellipseOutline:
                g.drawEllipse (item.area, item.thickness);
                break;

            case PaintItem::Kind::line:
                g.drawLine (item.segment, item.thickness);
                break;

            case PaintItem::Kind::text:
                g.setFont (item.font.make());
                // The area is rounded to whole pixels, and text too wide for its box is cut off
                // with an ellipsis.
                g.drawText (item.text, item.area.toNearestInt(), item.justification, true);
                break;
        }
    }
}

} // namespace hollvane
