// The guitar-EQ graph as a control: its nine nodes have no components of
// their own, so the editor takes the presses on its surface, picks a node by
// x alone and moves the node's hidden slider to the height of the mouse.

#include "ui/PluginEditor.h"

namespace
{
    // Movement, in pixels, before a press becomes a drag.
    constexpr float dragThreshold = 3.0f;
} // namespace

int HollvaneAudioProcessorEditor::eqNodeAt (juce::Point<float> design)
{
    if (! hollvane::eqPickArea.contains (design))
        return -1;

    int picked = -1;
    float best = hollvane::eqPickReach;

    for (int node = 0; node < (int) hollvane::eqNodes.size(); ++node)
    {
        const float distance = std::abs (design.x - (float) hollvane::eqNodes[(size_t) node].x);

        if (distance < best)
        {
            best = distance;
            picked = node;
        }
    }

    return picked;
}

void HollvaneAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (gridPlacement().scale <= 0.0)
        return;

    const int node = eqNodeAt (toDesign (e.position));

    if (node < 0)
        return;

    auto& slider = *eqNodeSliders()[(size_t) node];

    if (e.mods.isRightButtonDown())
    {
        showValueEntryAt (slider, popupBesideCursor (e.position.roundToInt(), getWidth(), getHeight()));
        return;
    }

    if (! e.mods.isLeftButtonDown())
        return;

    if (e.getNumberOfClicks() < 2)
    {
        eqDragNode = node;
        eqMouseDownPosition = e.position;
        eqDragStarted = false;
        eqGestureParameter = parameterFor (slider);

        if (eqGestureParameter != nullptr)
            eqGestureParameter->beginChangeGesture();

        return;
    }

    // The first press of the double click had its own gesture, ended by its
    // release; the reset is an edit of its own.
    moveInOwnGesture (slider, slider.getDoubleClickReturnValue());
    eqDragNode = -1;
    eqGestureParameter = nullptr;
    eqDragStarted = false;
    repaintWhatChanged();
}

void HollvaneAudioProcessorEditor::mouseDrag (const juce::MouseEvent& e)
{
    if (eqDragNode < 0)
        return;

    if (! eqDragStarted && eqMouseDownPosition.getDistanceFrom (e.position) < dragThreshold)
        return;

    eqDragStarted = true;

    const auto [scale, origin] = gridPlacement();

    if (scale <= 0.0)
        return;

    // The value follows the mouse's height on the tracks, wherever the press began.
    const double top = hollvane::eqTrackTop, length = hollvane::eqTrackLength;
    const double designY = ((double) e.position.y - origin.y) / scale;
    const double t = juce::jlimit (0.0, 1.0, (top + length - designY) / length);

    auto& slider = *eqNodeSliders()[(size_t) eqDragNode];
    slider.setValue (hollvane::eqNodeValue (slider.getRange(), eqDragNode, t), juce::sendNotificationSync);
    repaintWhatChanged();
}

void HollvaneAudioProcessorEditor::mouseUp (const juce::MouseEvent&)
{
    if (eqGestureParameter != nullptr)
        eqGestureParameter->endChangeGesture();

    eqGestureParameter = nullptr;
    eqDragNode = -1;
    eqDragStarted = false;
}
