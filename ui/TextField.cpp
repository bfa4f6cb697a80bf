#include "ui/TextField.h"

namespace hollvane
{

TextField::TextField()
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

TextField::~TextField()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void TextField::focusGained (FocusChangeType cause)
{
    toldFocused = true;
    juce::TextEditor::focusGained (cause);
}

void TextField::focusLost (FocusChangeType cause)
{
    toldFocused = false;
    juce::TextEditor::focusLost (cause);
}

void TextField::globalFocusChanged (juce::Component* focused)
{
    // JUCE announces focus changes from a later message, so this sees where
    // the focus ended up after the window's focus news was handled.
    if (! toldFocused || focused == this || isParentOf (focused))
        return;

    // From here on the field's belief is stale whatever happens: either it
    // takes the focus back (and is told so again) or the focus has gone
    // somewhere the field must not follow.
    toldFocused = false;

    const bool inOwnWindow = focused != nullptr && focused->getTopLevelComponent() == getTopLevelComponent();

    if (! inOwnWindow || ! isShowing() || ! isEnabled())
        return;

    // The window system's own focus: without it, taking the focus would pull
    // it back from the window the user went to.
    auto* peer = getPeer();

    if (peer == nullptr || ! peer->isFocused())
        return;

    const auto selection = getHighlightedRegion();
    const auto caret = getCaretPosition();

    grabKeyboardFocus();

    if (selection.isEmpty())
        setCaretPosition (caret);
    else
        setHighlightedRegion (selection);
}

} // namespace hollvane
