#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace hollvane
{

/** A text field of the editor's panels that keeps the keyboard focus a click
    (or the panel) gave it, however its window gets the focus back.

    When the window system hands the plug-in's window the focus again, JUCE 7
    (ComponentPeer::handleFocusGain) makes the component that had the focus
    when the window lost it the focused one again, without telling the one
    that holds the focus now. A click into a field of a window that is out of
    focus gives the field the focus and makes the window system move the
    focus to the window; when that news arrives, the old holder (a button or
    a knob) gets the focus back, the field never hears of it, and every key
    goes to the old holder. A field told it has the focus that then sees the
    focus on another component of its own window, without having been told
    that it lost it, takes the focus back, keeping its caret and selection.

    It acts only while its window holds the window system's focus, so it
    never pulls the focus back from another window the user went to. Of two
    fields, only the one robbed takes the focus back: the other is told that
    it lost it, so they never take it from each other in turn. */
class TextField : public juce::TextEditor,
                  private juce::FocusChangeListener
{
public:
    TextField();
    ~TextField() override;

    void focusGained (FocusChangeType) override;
    void focusLost (FocusChangeType) override;

private:
    void globalFocusChanged (juce::Component* focused) override;

    // Whether JUCE told this field it has the focus and has not told it
    // since that it lost it.
    bool toldFocused = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TextField)
};

} // namespace hollvane
