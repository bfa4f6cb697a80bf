#pragma once

#include "ui/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** Draws the editor's text buttons, linear sliders and knobs in the dark or
    the light skin. Each editor owns one, so each has a skin of its own. */
class HollvaneLookAndFeel : public juce::LookAndFeel_V4
{
public:
    HollvaneLookAndFeel();
    ~HollvaneLookAndFeel() override;

    /** Switches this look-and-feel's skin, makes it the process's active one,
        and sets the colours that components without their own take. */
    void setLightTheme (bool light);
    bool isLightTheme() const noexcept { return lightMode; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

private:
    bool lightMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollvaneLookAndFeel)
};

/** Makes a skin the active one for a scope and puts back the previous one.
    Paint code opens one first, so that two editors of one process, one dark
    and one light, each draw their starred colours in their own skin. */
class SkinScope
{
public:
    explicit SkinScope (bool light) noexcept;

    /** The skin of the HollvaneLookAndFeel the component draws with; the
        active skin when it draws with another look-and-feel. */
    explicit SkinScope (const juce::Component& component) noexcept;

    ~SkinScope();

    SkinScope (const SkinScope&) = delete;
    SkinScope& operator= (const SkinScope&) = delete;

private:
    const bool previous;
};

} // namespace hollvane
