#pragma once

#include "engine/IrFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace hollvane
{

/** Where everything on an IR slot card sits, in card pixels, for a card of
    the given size. The card is designed 335 wide; narrower cards scale down
    with it, but never below 0.65. */
struct CardGeometry
{
    float scale = 1.0f;
    float contentWidth = 0.0f;               // may be negative on a very narrow card

    juce::Rectangle<float> frame;
    juce::Rectangle<float> caption;
    juce::Rectangle<float> statusDot;
    juce::Rectangle<float> waveformBox;      // no narrower than 0
    float centreLineY = 0.0f;
    juce::Rectangle<int> fileLine;
    juce::Rectangle<float> previousArrow, nextArrow;
    juce::Rectangle<float> previousHitArea, nextHitArea;
    juce::Rectangle<float> hint;
};

CardGeometry cardGeometry (int width, int height);

/** The two outlines of a card's waveform: each point's peak above and below
    the box's centre line, on a square-root scale, left edge to right edge. */
struct WaveformLines
{
    std::vector<juce::Point<float>> upper, lower;
};

WaveformLines waveformLines (const std::vector<float>& waveform, const CardGeometry& geometry);

/** What a card shows in a given state, in the active skin. */
struct CardLook
{
    juce::Colour outline;
    float outlineThickness = 0.0f;           // in units of the card scale
    juce::Colour statusDot;
    bool showsWaveform = false;              // else the "NO IMPULSE LOADED" placeholder
    juce::String fileText;
    juce::Colour fileColour;
    bool showsArrows = false;
    juce::String hintText;
};

CardLook cardLook (const IrSlotInfo& slot, bool hovered);

/** The card of one IR slot: a passive view of the last slot record it was
    given, which turns clicks and file drops into its five callbacks. Every
    load, step or clear it asks for shows through the next setSlotInfo. */
class IRSlotComponent : public juce::Component,
                        public juce::FileDragAndDropTarget
{
public:
    explicit IRSlotComponent (juce::String caption);
    ~IRSlotComponent() override;

    /** Shows a slot record and repaints. The editor's timer hands a record
        over only when it differs from the one shown. */
    void setSlotInfo (const IrSlotInfo& info);

    const IrSlotInfo& getSlotInfo() const noexcept { return slotInfo; }
    const juce::String& getTitle() const noexcept { return title; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    // Each is skipped while empty.
    std::function<void()> onClick;           // left click asking for a new file
    std::function<void()> onClear;           // right click on a loaded card
    std::function<void()> onPrevious;        // left click on "<" of a loaded card
    std::function<void()> onNext;            // left click on ">" of a loaded card
    std::function<void (const juce::File&)> onFileDropped;

private:
    juce::String title;
    IrSlotInfo slotInfo;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IRSlotComponent)
};

} // namespace hollvane
