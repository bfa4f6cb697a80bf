#include "support/XErrors.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace test_support
{

void handleXErrorsAsAHostDoes()
{
    // Windows come and go between one request and the next (a dialog closes
    // while JUCE asks which window holds the focus, or while a test walks the
    // window tree), and the X server then answers with BadWindow. JUCE
    // installs a handler that carries on only in a standalone app; a DAW
    // installs one of its own, and so does a test process that puts JUCE
    // windows on screen.
    XSetErrorHandler ([] (::Display* display, XErrorEvent* event)
    {
        if (event->error_code != BadWindow)
        {
            char text[128] = {};
            XGetErrorText (display, event->error_code, text, sizeof (text));
            std::fprintf (stderr, "X error ignored, as a host does: %s (request %d, resource 0x%lx)\n",
                          text, (int) event->request_code, (unsigned long) event->resourceid);
        }

        return 0;
    });
}

} // namespace test_support
