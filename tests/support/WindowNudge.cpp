/*
 * On Linux, sets a one-byte property on the peer's X window through a display connection of its
 * own, opened and closed each call. Elsewhere it does nothing.
 */
#include "support/WindowNudge.h"

#if JUCE_LINUX
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
#endif

namespace test_support
{
    void nudgeWindow (juce::ComponentPeer& peer)
    {
       #if JUCE_LINUX
        if (auto* display = XOpenDisplay (nullptr))
        {
            const unsigned char value = 1;
            const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();
            XChangeProperty (display, window, XInternAtom (display, "HOLLVANE_TEST_NUDGE", False), XA_CARDINAL, 8,
                             PropModeReplace, &value, 1);
            // Sends the request now, before this connection closes.
            XFlush (display);
            XCloseDisplay (display);
        }
       #else
        juce::ignoreUnused (peer);
       #endif
    }
}
