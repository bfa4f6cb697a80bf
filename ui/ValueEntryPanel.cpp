/*
 * Implements the exact-value popup. showValueEntryFor copies a slider's range, step and display
 * mapping and fills the field with its value as shown. commitEntry reverses the mapping on the
 * typed text, clamps and snaps the result, and hands it to onValueEntered. paintItems builds the
 * list of what paint draws, and resized places the field and buttons from the popup's size.
 */
#include "ui/ValueEntryPanel.h"

#include "ui/Fonts.h"
#include "ui/HollvaneLookAndFeel.h"
#include "ui/Palette.h"

#include <cmath>

namespace hollvane
{

ValueEntryPanel::ValueEntryPanel()
{
    valueEditor.setMultiLine (false);
    valueEditor.setPasswordCharacter (0);
    recolourTextEditor (valueEditor);
    valueEditor.setFont (boldFont (18.0f));
    valueEditor.setJustification (juce::Justification::centred);
    addAndMakeVisible (valueEditor);

    for (auto* button : { &setButton, &cancelButton })
    {
        recolourTextButton (*button);
        addAndMakeVisible (button);
    }

    const auto dismiss = [this]
    {
        if (onDismiss != nullptr)
            onDismiss();
    };

    setButton.onClick = [this] { commitEntry(); };
    valueEditor.onReturnKey = [this] { commitEntry(); };
    cancelButton.onClick = dismiss;
    valueEditor.onEscapeKey = dismiss;

    setInterceptsMouseClicks (true, true);
}

ValueEntryPanel::~ValueEntryPanel() = default;

void ValueEntryPanel::showValueEntryFor (ValueSlider& slider, double scale, double offset, int places)
{
    minimumValue = slider.getMinimum();
    maximumValue = slider.getMaximum();
    interval = slider.getInterval();
    displayScale = scale;
    displayOffset = offset;
    // Places are kept between 0 and 3.
    decimals = juce::jlimit (0, 3, places);

    // Without notification, so filling the field does not count as an edit.
    valueEditor.setText (formatEntryValue (slider.getValue()), juce::dontSendNotification);
    rangeText = formatEntryValue (minimumValue) + "  ...  " + formatEntryValue (maximumValue);

    repaint();
    // Everything is selected, so the first key typed replaces the old value.
    valueEditor.selectAll();

    // On first opening the popup is not shown yet; the editor brings it to
    // the front with the focus, which then goes to the text field.
    if (valueEditor.isShowing())
        valueEditor.grabKeyboardFocus();
}

juce::String ValueEntryPanel::formatEntryValue (double value) const
{
    const double shown = value * displayScale + displayOffset;

    // With no places the number uses String's own double formatting.
    if (decimals <= 0)
        return juce::String (shown);

    auto text = juce::String (shown, decimals);

    // Trailing zeros are trimmed: with 3 places, 12.500 gives "12.5" and 4.000 gives "4." and then
    // "4".
    while (text.containsChar ('.') && text.endsWithChar ('0'))
        text = text.dropLastCharacters (1);

    if (text.endsWithChar ('.'))
        text = text.dropLastCharacters (1);

    return text;
}

void ValueEntryPanel::commitEntry()
{
    // A comma works as the decimal point: "1,5" reads as 1.5.
    const auto text = valueEditor.getText().trim().replace (",", ".");

    if (text.isEmpty())
        return;

    // JUCE reads "nan" as a number; to the user it is no more one than "abc".
    double typed = text.getDoubleValue();

    if (std::isnan (typed))
        typed = 0.0;

    const auto clamp = [this] (double v) { return juce::jlimit (minimumValue, maximumValue, v); };

    // Undoes the display mapping: with scale 100 and offset 0, typing 50 gives 0.5.
    double value = clamp ((typed - displayOffset) / displayScale);

    // Snaps to the slider's step from its minimum: with minimum 0 and step 0.25, 0.6 gives
    // round(2.4) = 2, so 0.5; it is clamped again because a rounded step can pass the maximum.
    if (interval > 0.0)
        value = clamp (minimumValue + std::round ((value - minimumValue) / interval) * interval);

    if (onValueEntered != nullptr)
        onValueEntered (value);
}

//==============================================================================
std::vector<PaintItem> ValueEntryPanel::paintItems() const
{
    const SkinScope skinInUse (*this);
    const int w = getWidth(), h = getHeight();

    // Filled in drawing order: body, outline, title, range line.
    std::vector<PaintItem> items (4);

    // Inset by 1 px on each side; the max keeps the size from going negative on a tiny popup.
    const juce::Rectangle<float> body { 1.0f, 1.0f, (float) std::max (w - 2, 0), (float) std::max (h - 2, 0) };
    items[0].kind = PaintItem::Kind::fill;
    items[0].area = body;
    items[0].corner = 9.0f;
    items[0].colour = themeColour (skin::background).withAlpha ((juce::uint8) 0xf7);

    items[1].kind = PaintItem::Kind::outline;
    items[1].area = body;
    items[1].corner = 9.0f;
    items[1].thickness = 1.4f;
    items[1].colour = juce::Colour (skin::overlayEdge);

    items[2].kind = PaintItem::Kind::text;
    items[2].area = juce::Rectangle<int> (10, 8, w - 20, 18).toFloat();
    items[2].text = "EXACT VALUE";
    items[2].font = { true, 12.5f };
    items[2].colour = themeColour (skin::text);

    items[3].kind = PaintItem::Kind::text;
    items[3].area = juce::Rectangle<int> (10, 26, w - 20, 14).toFloat();
    items[3].text = rangeText;
    items[3].font = { true, 9.0f };
    items[3].colour = themeColour (skin::dim);

    return items;
}

void ValueEntryPanel::paint (juce::Graphics& g)
{
    drawPaintItems (g, paintItems());
}

void ValueEntryPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The field fills the width less 16 px margins; CANCEL sits on the left and SET on the right,
    // 36 px above the bottom.
    valueEditor.setBounds (16, 44, w - 32, 30);
    cancelButton.setBounds (16, h - 36, 78, 24);
    setButton.setBounds (w - 94, h - 36, 78, 24);
}

} // namespace hollvane
