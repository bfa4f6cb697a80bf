#pragma once

namespace test_support
{
    /** Installs the X error handler a host needs: one that goes on after an
        error, where Xlib's own ends the process. It names every error but a
        window that went away. The handler is the process's, shared by every
        X connection in it: JUCE's (the editor's, or a hosted plug-in's and
        the host's own) and a test's. */
    void handleXErrorsAsAHostDoes();
}
