/*
 * Lays out, styles and paints an impulse-response slot card, and turns presses and file drops on
 * it into callbacks. cardGeometry and cardLook are free functions of the card's size and the
 * slot's state. paint and mouseDown both call cardGeometry, so the arrow hit areas mouseDown tests
 * follow the card's current size as the drawn arrows do. paint opens a SkinScope from the
 * component itself, so the card's themed colours match its own editor. setSlotInfo and the hover
 * handlers only store state and repaint.
 */
#include "ui/IRSlotComponent.h"

#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/ImpulseBrowsing.h"
#include "ui/Palette.h"

#include <algorithm>
#include <cmath>

namespace hollvane
{

namespace
{
    // Everything scales with width: a card 335 wide has scale 1 and a 670-wide one scale 2. Below
    // about 218 wide the scale stays at 0.65, so parts of the card can fall outside it.
    constexpr float designWidth = 335.0f;
    constexpr float minimumScale = 0.65f;

    // Design units of the card at scale 1.
    constexpr float contentLeft = 19.0f;
    constexpr float boxTop = 71.0f, boxHeight = 190.0f;
    constexpr float rowTop = 275.0f, rowHeight = 36.0f;
    constexpr float arrowWidth = 28.0f, hitWidth = 34.0f;
} // namespace

CardGeometry cardGeometry (int width, int height)
{
    const auto w = (float) width, h = (float) height;
    const float s = std::max (w / designWidth, minimumScale);
    // The frame is inset by s on every side, clamped at zero.
    const float iw = std::max (w - 2.0f * s, 0.0f), ih = std::max (h - 2.0f * s, 0.0f);
    // The content width leaves 36 s of margins. It can go negative on a tiny card, which is why
    // the max clamps below exist.
    const float cw = iw - 36.0f * s;
    const float left = contentLeft * s;
    const float headerHeight = std::min (ih, 58.0f * s);
    // The next arrow takes 28 s, but never more than the space left beside the previous arrow.
    // With cw of 40 s the previous arrow takes 28 s and the next only 12 s; with 20 s the previous
    // takes 20 s and the next none.
    const float nextWidth = std::min (cw - std::min (cw, arrowWidth * s), arrowWidth * s);

    CardGeometry g;
    g.scale = s;
    g.contentWidth = cw;
    g.frame = { s, s, iw, ih };
    g.caption = { left, s, std::min (std::max (cw, 0.0f), 80.0f * s), headerHeight };
    g.statusDot = { left + std::max (cw, 0.0f) - 10.0f * s, s + headerHeight / 2.0f - 4.0f * s, 8.0f * s, 8.0f * s };
    g.waveformBox = { left, boxTop * s, std::max (cw, 0.0f), boxHeight * s };
    g.centreLineY = 166.0f * s;
    // The file-name line sits between the arrows, rounded to whole pixels because drawFittedText
    // takes an integer rectangle.
    g.fileLine = juce::Rectangle<float> (53.0f * s, rowTop * s, std::max (cw - 68.0f * s, 0.0f), rowHeight * s).toNearestInt();
    g.previousArrow = { left, rowTop * s, std::max (std::min (cw, arrowWidth * s), 0.0f), rowHeight * s };
    g.nextArrow = { left + cw - nextWidth, rowTop * s, nextWidth, rowHeight * s };
    // The hit areas are 34 s wide, wider than the 28 s arrows drawn, so a press just beside an
    // arrow still counts.
    g.previousHitArea = { left, rowTop * s, hitWidth * s, rowHeight * s };
    g.nextHitArea = { left + cw - hitWidth * s, rowTop * s, hitWidth * s, rowHeight * s };
    g.hint = { left, s + ih - 38.0f * s, std::max (cw, 0.0f), 24.0f * s };
    return g;
}

// Mirrors each value about the centre line as two polylines spread evenly across the content
// width. Values are clamped to 0..1 and square-rooted: 1.0 reaches 0.39 of the box height (74.1 s
// either way), and 0.25 reaches half of that.
WaveformLines waveformLines (const std::vector<float>& waveform, const CardGeometry& geometry)
{
    WaveformLines lines;
    const auto n = waveform.size();
    const float s = geometry.scale;

    lines.upper.reserve (n);
    lines.lower.reserve (n);

    for (size_t j = 0; j < n; ++j)
    {
        // Dividing by n - 1 puts the first point at the left edge and the last at the right. The
        // max keeps a single value from dividing by zero, and that value draws at the left edge.
        const float x = contentLeft * s + (float) j / (float) std::max<size_t> (n - 1, 1) * geometry.contentWidth;
        const float a = std::sqrt (juce::jlimit (0.0f, 1.0f, waveform[j])) * 0.39f * boxHeight * s;
        lines.upper.push_back ({ x, geometry.centreLineY - a });
        lines.lower.push_back ({ x, geometry.centreLineY + a });
    }

    return lines;
}

CardLook cardLook (const IrSlotInfo& slot, bool hovered)
{
    CardLook look;
    look.outline = hovered ? themeColour (accentArgb).withAlpha (0.85f) : themeColour (skin::panelEdge);
    look.outlineThickness = hovered ? 1.8f : 1.2f;
    look.statusDot = themeColour (slot.loaded ? skin::loadedDot : skin::emptyDot);
    // A waveform is drawn only when the slot is loaded and has data.
    look.showsWaveform = slot.loaded && ! slot.waveform.empty();
    look.fileText = slot.loaded ? slot.fileName : juce::String ("CLICK TO LOAD  /  DROP WAV");
    look.fileColour = themeColour (slot.loaded ? skin::text : skin::dim);
    look.showsArrows = slot.loaded;
    look.hintText = slot.loaded ? "LEFT CLICK: REPLACE   |   RIGHT CLICK: CLEAR"
                                : "WAV / AIFF   |   MONO OR STEREO";
    return look;
}

//==============================================================================
IRSlotComponent::IRSlotComponent (juce::String caption)
    : title (std::move (caption))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

IRSlotComponent::~IRSlotComponent() = default;

void IRSlotComponent::setSlotInfo (const IrSlotInfo& info)
{
    // Stores its own copy of the slot's data, waveform included, which paint reads later.
    slotInfo = info;
    repaint();
}

void IRSlotComponent::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void IRSlotComponent::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// A right press clears a loaded slot and does nothing on an empty one, and presses with neither
// button are ignored. A left press on an empty slot always asks to load, since the arrows are only
// live once the slot is loaded.
void IRSlotComponent::mouseDown (const juce::MouseEvent& e)
{
    // Callbacks may be unset; an empty std::function is skipped rather than called.
    const auto call = [] (const std::function<void()>& f) { if (f) f(); };

    if (e.mods.isRightButtonDown())
    {
        if (slotInfo.loaded)
            call (onClear);
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    if (! slotInfo.loaded)
    {
        call (onClick);
        return;
    }

    // The same geometry paint uses, so the hit areas follow the card's current size.
    const auto geometry = cardGeometry (getWidth(), getHeight());

    if (geometry.previousHitArea.contains (e.position))
        call (onPrevious);
    else if (geometry.nextHitArea.contains (e.position))
        call (onNext);
    else
        call (onClick);
}

void IRSlotComponent::paint (juce::Graphics& g)
{
    // The themed colours below follow this card's own editor skin, not whichever editor switched
    // the shared flag last.
    const SkinScope skinInUse (*this);
    const auto geometry = cardGeometry (getWidth(), getHeight());
    const auto look = cardLook (slotInfo, hovered);
    const float s = geometry.scale;

    g.setColour (themeColour (skin::box));
    g.fillRoundedRectangle (geometry.frame, 11.0f * s);
    g.setColour (look.outline);
    g.drawRoundedRectangle (geometry.frame, 11.0f * s, look.outlineThickness * s);

    g.setColour (themeColour (skin::text));
    g.setFont (boldFont (18.0f * s));
    g.drawText (title, geometry.caption, juce::Justification::centredLeft, true);

    g.setColour (look.statusDot);
    g.fillEllipse (geometry.statusDot);

    const auto& box = geometry.waveformBox;
    g.setColour (themeColour (skin::field));
    g.fillRoundedRectangle (box, 7.0f * s);
    g.setColour (themeColour (skin::waveformEdge));
    g.drawRoundedRectangle (box, 7.0f * s, s);

    g.setColour (themeColour (skin::waveformRule));

    for (int i = 1; i <= 3; ++i)
    {
        // Three rules at the quarters of the content width, truncated to whole pixels so each
        // 1-wide rule stays crisp.
        const auto x = std::trunc (contentLeft * s + (float) i * geometry.contentWidth * 0.25f);
        g.fillRect (juce::Rectangle<float> (x, 79.0f * s, 1.0f, 174.0f * s));
    }

    // The centre rule runs 8 s in from each content edge and is skipped when the card is too
    // narrow to leave it any length.
    if (const float length = geometry.contentWidth - 16.0f * s; length > 0.0f)
        g.fillRect (juce::Rectangle<float> (27.0f * s, std::trunc (geometry.centreLineY), length, 1.0f));

    if (look.showsWaveform)
    {
        // polyline reads points.front(), and showsWaveform ensures the waveform, and so each line,
        // is non-empty.
        const auto lines = waveformLines (slotInfo.waveform, geometry);

        const auto polyline = [] (const std::vector<juce::Point<float>>& points)
        {
            juce::Path path;
            path.startNewSubPath (points.front());

            for (size_t i = 1; i < points.size(); ++i)
                path.lineTo (points[i]);

            return path;
        };

        const juce::Colour accent (accentArgb);
        // The upper half is stronger and thicker than its mirrored lower half: alpha 230 against
        // 107 of 255.
        g.setColour (accent.withAlpha ((juce::uint8) 230));
        g.strokePath (polyline (lines.upper), juce::PathStrokeType (1.55f * s));
        g.setColour (accent.withAlpha ((juce::uint8) 107));
        g.strokePath (polyline (lines.lower), juce::PathStrokeType (1.2f * s));
    }
    else
    {
        g.setColour (themeColour (skin::dim).withAlpha (0.55f));
        g.setFont (boldFont (13.0f * s));
        g.drawText ("NO IMPULSE LOADED", box, juce::Justification::centred, true);
    }

    g.setColour (look.fileColour);
    g.setFont (boldFont (14.0f * s));
    // One line only; the name may be squeezed to 92% width before it is cut short.
    g.drawFittedText (look.fileText, geometry.fileLine, juce::Justification::centred, 1, 0.92f);

    if (look.showsArrows)
    {
        g.setColour (themeColour (accentArgb));
        g.setFont (boldFont (20.0f * s));
        // Drawn without ellipsis, so a narrow arrow box never turns the glyph into dots.
        g.drawText ("<", geometry.previousArrow, juce::Justification::centred, false);
        g.drawText (">", geometry.nextArrow, juce::Justification::centred, false);
    }

    g.setColour (themeColour (skin::dim).withAlpha ((juce::uint8) 184));
    g.setFont (regularFont (10.5f * s));
    g.drawText (look.hintText, geometry.hint, juce::Justification::centred, true);
}

bool IRSlotComponent::isInterestedInFileDrag (const juce::StringArray& files)
{
    // Accepts a drag only when its first file has an impulse-file name, the one file filesDropped
    // loads.
    return ! files.isEmpty() && isImpulseFileName (files[0]);
}

void IRSlotComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Only the first file of a drop loads: a slot holds one IR.
    if (! files.isEmpty() && onFileDropped)
        onFileDropped (fileFromStoredPath (files[0]));
}

} // namespace hollvane
