#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace test_support
{
    /** Has the X server send a window an event, over an X connection of our
        own. JUCE's event loop wakes only for data arriving on its X
        connection; events that Xlib has already read into its queue (as it
        does while JUCE waits for a paint to complete) wait there until then.
        A window's first expose could so be handled, and painted, in the
        middle of a test; the nudge has it handled now. */
    void nudgeWindow (juce::ComponentPeer&);
}
