/*
 * Draws the editor's text buttons, linear sliders and knobs for one look-and-feel that keeps its
 * own dark or light flag. The two slider methods open a SkinScope first, so every themeColour call
 * resolves against this instance's skin even when another editor set the shared flag last.
 * setLightTheme records the flag here and in the shared lightThemeActive, then refreshes the JUCE
 * colour ids that components without colours of their own read. Buttons and linear sliders branch
 * on the component's name to choose a special drawing. The small circle, arc and stroke helpers in
 * the anonymous namespace do the drawing.
 */
#include "ui/HollvaneLookAndFeel.h"

#include "ui/Fonts.h"

#include <cmath>
#include <utility>

namespace hollvane
{

namespace
{
    // Turns a centre and radius into the bounding box fillEllipse takes: r = 5 at (10, 10) fills
    // the 10-wide box from (5, 5).
    void fillCircle (juce::Graphics& g, float cx, float cy, float r)
    {
        g.fillEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
    }

    // Uses the same box as fillCircle, and the stroke straddles the radius, so half of its width
    // lies outside r.
    void strokeCircle (juce::Graphics& g, float cx, float cy, float r, float width)
    {
        g.drawEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r, width);
    }

    // Curved joints and rounded ends, so arcs and the chevron finish in round caps.
    void strokeRounded (juce::Graphics& g, const juce::Path& path, float width)
    {
        g.strokePath (path, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // An arc at the given radius, with angles in radians clockwise from twelve o'clock as
    // addCentredArc takes them, started as a new sub-path.
    juce::Path arc (float cx, float cy, float radius, float fromAngle, float toAngle)
    {
        juce::Path path;
        path.addCentredArc (cx, cy, radius, radius, 0.0f, fromAngle, toAngle, true);
        return path;
    }

    /** Button metrics follow the button's height, within limits that keep a
        small button legible and a tall one from growing heavy. */
    float buttonScale (int height)
    {
        // A 32-high button has scale 1; a 16-high one gets 0.6 rather than 0.5, and an 80-high one
        // gets 2.0 rather than 2.5.
        return juce::jlimit (0.6f, 2.0f, (float) height / 32.0f);
    }

    // Draws the collapse button's arrow in place of its text, centred and at a fixed size. Text of
    // exactly "v" gives a downward V 14 wide and 8 tall; any other text gives a right-pointing
    // arrow 8 wide and 14 tall.
    void drawChevron (juce::Graphics& g, const juce::TextButton& button)
    {
        const float cx = (float) button.getWidth() / 2.0f;
        const float cy = (float) button.getHeight() / 2.0f;

        juce::Path chevron;

        if (button.getButtonText() == "v")
        {
            chevron.startNewSubPath (cx - 7.0f, cy - 4.0f);
            chevron.lineTo (cx, cy + 4.0f);
            chevron.lineTo (cx + 7.0f, cy - 4.0f);
        }
        else
        {
            chevron.startNewSubPath (cx - 4.0f, cy - 7.0f);
            chevron.lineTo (cx + 4.0f, cy);
            chevron.lineTo (cx - 4.0f, cy + 7.0f);
        }

        // Takes the raw accentArgb, not themeColour, so this colour is the same in both skins.
        g.setColour (juce::Colour (accentArgb));
        strokeRounded (g, chevron, 2.8f);
    }

    // Draws a three-way selector. The value is rounded and clamped to 0..2, and three dots sit at
    // startX, the middle and endX, labelled 1 to 3; a value of 1.6 rounds to 2 and marks the
    // right-hand dot, labelled 3.
    void drawBandSelector (juce::Graphics& g, const juce::Slider& slider, float startX, float endX, float cy)
    {
        const int selected = juce::jlimit (0, 2, juce::roundToInt (slider.getValue()));

        for (int i = 0; i < 3; ++i)
        {
            const float px = startX + (endX - startX) * (float) i / 2.0f;
            const bool isSelected = i == selected;

            // The selected dot is larger (radius 5 against 3.5) and in the accent colour, and its
            // label is brighter.
            g.setColour (themeColour (isSelected ? accentArgb : skin::bandDot));
            fillCircle (g, px, cy, isSelected ? 5.0f : 3.5f);

            g.setColour (themeColour (isSelected ? skin::text : skin::dim));
            g.setFont (boldFont (8.5f));
            // Each label's 16×10 box is centred on its dot's x and starts 2 below the dot's
            // centre.
            g.drawText (juce::String (i + 1),
                        juce::Rectangle<int> (juce::roundToInt (px - 8.0f), juce::roundToInt (cy + 2.0f), 16, 10),
                        juce::Justification::centred, true);
        }
    }

    // Draws the blend control. A 14-high groove comes first, then an accent fill from startX to
    // the thumb with a faint glow 4 taller above and below. The fill width is clamped at zero, so
    // a thumb at the very start draws no negative rectangle.
    void drawBlendBar (juce::Graphics& g, float startX, float endX, float cy, float tx)
    {
        g.setColour (themeColour (skin::groove));
        g.fillRoundedRectangle ({ startX, cy - 7.0f, endX - startX, 14.0f }, 7.0f);

        const juce::Rectangle<float> fill { startX, cy - 7.0f, std::max (tx - startX, 0.0f), 14.0f };
        g.setColour (themeColour (skin::glow).withAlpha (0.18f));
        g.fillRoundedRectangle (fill.expanded (0.0f, 4.0f), 10.0f);
        g.setColour (themeColour (accentArgb));
        g.fillRoundedRectangle (fill, 7.0f);

        // A 30×24 thumb centred on tx, drawn last so it covers the fill's end. A recess ring 2
        // wider sits behind it, and a faint outline sits 2 inside it.
        const juce::Rectangle<float> thumb { tx - 15.0f, cy - 12.0f, 30.0f, 24.0f };
        g.setColour (themeColour (skin::recess));
        g.fillRoundedRectangle (thumb.expanded (2.0f), 9.0f);
        g.setColour (themeColour (skin::thumb));
        g.fillRoundedRectangle (thumb, 8.0f);
        g.setColour (themeColour (skin::text).withAlpha (0.65f));
        g.drawRoundedRectangle (thumb.reduced (2.0f), 6.0f, 1.0f);
    }

    // Draws every other linear slider: an accent line from the start to the thumb with a dot at
    // the thumb, and the value with one decimal after a "+" at the slider's top centre, e.g.
    // "+2.5".
    void drawValueLine (juce::Graphics& g, const juce::Slider& slider, float startX, float cy, float tx)
    {
        g.setColour (themeColour (accentArgb));
        g.drawLine (startX, cy, tx, cy, 4.0f);
        fillCircle (g, tx, cy, 5.0f);

        g.setColour (themeColour (skin::text));
        g.setFont (boldFont (8.8f));
        g.drawText ("+" + juce::String (slider.getValue(), 1), slider.getLocalBounds().reduced (2),
                    juce::Justification::centredTop, true);
    }
} // namespace

//==============================================================================
HollvaneLookAndFeel::HollvaneLookAndFeel()
{
    // Besides setting the colour ids, this makes the dark skin the process's active one.
    setLightTheme (false);
}

HollvaneLookAndFeel::~HollvaneLookAndFeel() = default;

void HollvaneLookAndFeel::setLightTheme (bool light)
{
    lightMode = light;
    // lightThemeActive is shared by the whole process and is saved and restored by SkinScope.
    // Outside any scope, the last editor to switch skin decides what themeColour returns.
    lightThemeActive = light;

    // These must come after the flag assignments: themeColour reads the active skin, so the ids
    // take the newly chosen skin's colours.
    setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (accentArgb));
    setColour (juce::Slider::rotarySliderOutlineColourId, themeColour (skin::panelEdge));
    setColour (juce::TextButton::buttonColourId, themeColour (skin::box));
    setColour (juce::TextButton::textColourOffId, themeColour (skin::dim));
}

//==============================================================================
void HollvaneLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour, bool highlighted, bool down)
{
    // s scales every inset, corner and line. A 32-high button gets a 0.8 inset and 7-pixel
    // corners.
    const float s = buttonScale (button.getHeight());
    // While pressed, the body shifts down by 0.7 s so it looks pushed in. Width and height are
    // clamped at zero for very small buttons.
    const juce::Rectangle<float> body { 0.8f * s,
                                        0.8f * s + (down ? 0.7f * s : 0.0f),
                                        std::max ((float) button.getWidth() - 1.6f * s, 0.0f),
                                        std::max ((float) button.getHeight() - 1.6f * s, 0.0f) };
    const float corner = 7.0f * s;

    // Hover brightens the background, half as much in the light skin.
    const auto base = highlighted ? backgroundColour.brighter (lightMode ? 0.035f : 0.07f) : backgroundColour;

    // The shadow is the body moved 1.5 s down and drawn first, so the body covers everything but
    // its lower edge.
    g.setColour (juce::Colours::black.withAlpha (lightMode ? 0.12f : 0.23f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.5f * s), corner);

    g.setGradientFill (juce::ColourGradient (base.brighter (lightMode ? 0.10f : 0.07f), body.getCentreX(), body.getY(),
                                             base.darker (lightMode ? 0.08f : 0.13f), body.getCentreX(), body.getBottom(),
                                             false));
    g.fillRoundedRectangle (body, corner);

    // A highlight line along the top, 6 s in from each end, almost invisible while the button is
    // pressed.
    g.setColour (juce::Colours::white.withAlpha (down ? 0.05f : (lightMode ? 0.42f : 0.13f)));
    g.drawLine (body.getX() + 6.0f * s, body.getY() + s, body.getRight() - 6.0f * s, body.getY() + s, std::max (s, 0.7f));

    // The border is a darker shade of the base colour at alpha 230 of 255.
    g.setColour (base.darker (lightMode ? 0.24f : 0.34f).withAlpha ((juce::uint8) 230));
    g.drawRoundedRectangle (body, corner, s);
}

// Height is 60% of the button's height, capped at 16: a 20-high button gets 12, a 40-high one 16.
// drawButtonText below does not use this; it picks its own bold font.
juce::Font HollvaneLookAndFeel::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    return regularFont (std::min (0.6f * (float) buttonHeight, 16.0f));
}

void HollvaneLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The collapse button, recognised by its component name, draws a chevron instead of its text.
    if (button.getName() == "PostCollapse")
    {
        drawChevron (g, button);
        return;
    }

    const float s = buttonScale (button.getHeight());

    // Not dimmed when disabled: the editor shows a disabled button by its alpha.
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                            : juce::TextButton::textColourOffId));
    // Bold at 12.5 s, capped at 14: a 36-high button and taller gets 14, a 26-high one about 10.2,
    // the smallest scale 7.5.
    g.setFont (boldFont (std::min (12.5f * s, 14.0f)));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
void HollvaneLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float, float, juce::Slider::SliderStyle,
                                            juce::Slider& slider)
{
    // Until this scope ends, every themeColour call below resolves against this look-and-feel's
    // skin.
    const SkinScope skinInUse (lightMode);

    // 8-pixel insets at each end keep the round caps and the thumb inside the bounds; the track is
    // centred vertically.
    const float startX = (float) x + 8.0f;
    const float endX = (float) (x + width) - 8.0f;
    const float cy = (float) y + (float) height / 2.0f;

    g.setColour (themeColour (skin::linearTrack));
    g.drawLine (startX, cy, endX, cy, 3.0f);

    const auto& name = slider.getName();

    // The band selector reads the slider's value itself and ignores sliderPos.
    if (name == "BandsControl")
    {
        drawBandSelector (g, slider, startX, endX, cy);
        return;
    }

    // The thumb's x, kept between the two inset ends: for a slider at x 0, a sliderPos of 3 draws
    // at 8.
    const float tx = juce::jlimit (startX, endX, sliderPos);

    if (name == "BlendControl")
        drawBlendBar (g, startX, endX, cy, tx);
    else
        drawValueLine (g, slider, startX, cy, tx);
}

// Every measure is a fraction of S, the smaller side (at least 1). For a 128-pixel knob, R (the
// body radius) is 43, T (the ring radius) is 53 and the ring is 7 wide. a is the pointer angle,
// the value's proportion of the way from the start angle to the end angle.
void HollvaneLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float proportion, float startAngle, float endAngle, juce::Slider&)
{
    const SkinScope skinInUse (lightMode);

    const float S = std::max ((float) std::min (width, height), 1.0f);
    const float cx = (float) x + (float) width / 2.0f;
    const float cy = (float) y + (float) height / 2.0f;
    const float R = 0.3359375f * S;
    const float T = 0.4140625f * S;
    const float W = std::max (0.0546875f * S, 2.0f);
    const float a = startAngle + proportion * (endAngle - startAngle);

    // Halo and drop shadow.
    g.setColour (juce::Colour (skin::knobHaloOuter));
    // Two translucent halo discs in fixed colours, then a shadow disc moved down by 2.5% of S.
    fillCircle (g, cx, cy, 0.375f * S);
    g.setColour (juce::Colour (skin::knobHaloInner));
    fillCircle (g, cx, cy, 0.2775f * S);
    g.setColour (juce::Colours::black.withAlpha (lightMode ? 0.15f : 0.30f));
    fillCircle (g, cx, cy + 0.025f * S, R);

    // The light skin uses its own fixed ring colours, while the dark one starts from the themed
    // groove. Either gradient runs diagonally across the ring's square.
    const auto trackGradient = lightMode
        ? juce::ColourGradient (juce::Colour (skin::lightKnobRingStart), cx - T, cy - T, juce::Colour (skin::lightKnobRingEnd), cx + T, cy + T, false)
        : juce::ColourGradient (themeColour (skin::groove), cx - T, cy - T, juce::Colour (skin::knobRingEnd), cx + T, cy + T, false);

    g.setGradientFill (trackGradient);
    strokeRounded (g, arc (cx, cy, T, startAngle, endAngle), W);

    // The value arc, its two wider translucent glow strokes and its gradient are skipped while the
    // proportion is within 0.0001 of zero.
    if (proportion > 0.0001f)
    {
        const auto value = arc (cx, cy, T, startAngle, a);

        g.setColour (juce::Colour (skin::glow).withAlpha (0.12f));
        strokeRounded (g, value, 1.95f * W);
        g.setColour (juce::Colour (skin::glow).withAlpha (0.2f));
        strokeRounded (g, value, 1.45f * W);

        juce::ColourGradient valueGradient (themeColour (skin::valueStart), cx - T, cy - T, themeColour (skin::valueEnd), cx + T, cy + T, false);
        valueGradient.addColour (0.38, themeColour (skin::glow));
        g.setGradientFill (valueGradient);
        strokeRounded (g, value, W);
    }

    // The mark under the knob, centred on six o'clock.
    g.setGradientFill (trackGradient);
    // The mark reuses the ring gradient at radius 0.4375 S, outside the ring, and is drawn before
    // the body.
    strokeRounded (g, arc (cx, cy, 0.4375f * S, 2.7017698f, 3.5814157f), std::max (0.0234375f * S, 1.0f));

    // The body is a radial gradient (last argument true) centred up and to the left of the middle,
    // reaching the bottom colour 0.92 R down and to the right.
    juce::ColourGradient bodyGradient (lightMode ? juce::Colour (skin::lightKnobTop) : themeColour (skin::knobTop),
                                       cx - 0.34f * R, cy - 0.3f * R,
                                       lightMode ? juce::Colour (skin::lightKnobBottom) : themeColour (skin::knobBottom),
                                       cx + 0.92f * R, cy + 0.92f * R, true);
    bodyGradient.addColour (0.55, lightMode ? juce::Colour (skin::lightKnobMiddle) : themeColour (skin::knobMiddle));
    g.setGradientFill (bodyGradient);
    fillCircle (g, cx, cy, R);

    // Three concentric rings follow: the rim at R, then finer ones at about 0.92 R and 0.85 R.
    // Each has a minimum width so it stays visible on small knobs.
    g.setColour (lightMode ? juce::Colour (skin::lightKnobRim) : themeColour (skin::recess));
    strokeCircle (g, cx, cy, R, std::max (0.009375f * S, 1.0f));

    g.setColour (lightMode ? juce::Colours::white.withAlpha (0.88f) : juce::Colour (skin::knobInnerRim).withAlpha (0.8f));
    strokeCircle (g, cx, cy, 0.9186047f * R, std::max (0.004375f * S, 0.75f));

    g.setColour (lightMode ? juce::Colour (skin::lightKnobHighlight).withAlpha (0.82f) : themeColour (skin::knobHighlight).withAlpha (0.6f));
    strokeCircle (g, cx, cy, 0.8488372f * R, std::max (0.0034375f * S, 0.65f));

    // The pointer runs from about 0.33 R to 0.63 R along angle a. x follows the sine and y minus
    // the cosine, so angle 0 points up and angles grow clockwise, matching arc().
    g.setColour (juce::Colour (skin::thumb));
    g.drawLine (cx + 0.3255814f * R * std::sin (a), cy - 0.3255814f * R * std::cos (a),
                cx + 0.627907f * R * std::sin (a), cy - 0.627907f * R * std::cos (a),
                std::max (0.01953125f * S, 1.5f));
}

//==============================================================================
SkinScope::SkinScope (bool light) noexcept
    : previous (std::exchange (lightThemeActive, light))
{
}

// Takes the skin of the component's look-and-feel when it is a HollvaneLookAndFeel and otherwise
// keeps the active skin. It delegates so that saving and restoring happen in one constructor.
SkinScope::SkinScope (const juce::Component& component) noexcept
    : SkinScope ([&component]
                 {
                     const auto* laf = dynamic_cast<const HollvaneLookAndFeel*> (&component.getLookAndFeel());
                     return laf != nullptr ? laf->isLightTheme() : lightThemeActive;
                 }())
{
}

// Restores whatever was active when the scope opened, so nested scopes unwind in reverse order.
SkinScope::~SkinScope()
{
    lightThemeActive = previous;
}

} // namespace hollvane
