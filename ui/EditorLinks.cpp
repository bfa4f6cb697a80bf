// VOLUME LINK and TILT LINK: while a link is on, moving one of its two
// sliders moves the other by the same amount, so their offset holds.

#include "ui/PluginEditor.h"

#include "engine/Parameters.h"

void HollvaneAudioProcessorEditor::setupLinks()
{
    const auto link = [this] (ValueSlider& a, double& lastA, ValueSlider& b, double& lastB, bool& busy, juce::Button& button)
    {
        // The remembered values come from the parameters, not the sliders:
        // inside a host the editor may be built before the attachments have
        // delivered the parameters' values, and a slider still at 0 would
        // look like a move.
        const auto remember = [this, &a, &lastA, &b, &lastB]
        {
            lastA = attachedValue (a);
            lastB = attachedValue (b);
        };

        remember();
        a.onValueChange = [this, &a, &lastA, &b, &lastB, &busy, &button] { followLink (a, lastA, b, lastB, busy, button); };
        b.onValueChange = [this, &a, &lastA, &b, &lastB, &busy, &button] { followLink (b, lastB, a, lastA, busy, button); };
        button.onClick = remember;
    };

    link (levelASlider, lastLevelA, levelBSlider, lastLevelB, levelLinkBusy, volumeLinkButton);
    link (tiltASlider, lastTiltA, tiltBSlider, lastTiltB, tiltLinkBusy, tiltLinkButton);
}

double HollvaneAudioProcessorEditor::attachedValue (const ValueSlider& slider)
{
    auto* parameter = parameterFor (slider);

    if (parameter == nullptr)
        return slider.getValue();

    // The value exactly as the slider shows it once its attachment has set
    // it: the attachment snaps in the parameter's own (single precision) range.
    return (double) parameter->getNormalisableRange().snapToLegalValue (parameter->convertFrom0to1 (parameter->getValue()));
}

void HollvaneAudioProcessorEditor::followLink (ValueSlider& moved, double& lastMoved, ValueSlider& partner,
                                               double& lastPartner, bool& busy, const juce::Button& linkButton)
{
    const double value = moved.getValue();
    const double delta = value - lastMoved;
    lastMoved = value;

    // A host state or preset sets both sides itself, one after the other: a
    // link answering the first would overwrite what the second brings.
    if (processorRef.isApplyingState())
        return;

    if (! linkButton.getToggleState() || busy || std::abs (delta) <= 1.0e-9)
        return;

    const juce::ScopedValueSetter<bool> guard (busy, true);

    moveInOwnGesture (partner, juce::jlimit (partner.getMinimum(), partner.getMaximum(), lastPartner + delta));
    lastPartner = partner.getValue();

    // When the move came from the host (not from a drag here), it may have
    // arrived inside the host's own parameter call, during which JUCE's VST3
    // wrapper drops the partner's change instead of passing it on.
    auto* movedParameter = parameterFor (moved);
    auto* partnerParameter = parameterFor (partner);

    if (movedParameter != nullptr && partnerParameter != nullptr && ! openDragGestures.contains (movedParameter))
        reannounceLater (*partnerParameter);
}

void HollvaneAudioProcessorEditor::moveInOwnGesture (ValueSlider& slider, double value)
{
    auto* parameter = parameterFor (slider);
    const bool ownGesture = parameter != nullptr && ! openDragGestures.contains (parameter);

    if (! ownGesture)
    {
        slider.setValue (value, juce::sendNotificationSync);
        return;
    }

    // Counted as open while it is, so that a link it moves knows the change
    // came from here and not from the host.
    parameter->beginChangeGesture();
    openDragGestures.add (parameter);

    slider.setValue (value, juce::sendNotificationSync);

    openDragGestures.removeFirstMatchingValue (parameter);
    parameter->endChangeGesture();
}

void HollvaneAudioProcessorEditor::reannounceLater (juce::AudioProcessorParameter& parameter)
{
    if (! pendingReannouncements.addIfNotAlreadyThere (&parameter) || pendingReannouncements.size() > 1)
        return;

    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<HollvaneAudioProcessorEditor> (this)]
    {
        auto* editor = safe.getComponent();

        if (editor == nullptr)
            return;

        for (auto* p : std::exchange (editor->pendingReannouncements, {}))
        {
            const bool ownGesture = ! editor->openDragGestures.contains (p);

            if (ownGesture)
                p->beginChangeGesture();

            p->setValueNotifyingHost (p->getValue());

            if (ownGesture)
                p->endChangeGesture();
        }
    });
}
