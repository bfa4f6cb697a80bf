#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Input to a plug-in's windows the way a user's desktop delivers it: X
    events through the X server, on a connection of the test's own. A hosted
    plug-in runs its own copy of JUCE, so its components are out of the
    host's reach; pointer presses, typed keys and file drops sent through the
    X server reach them as a user's would.

    Presses and keys are sent to a given window rather than to the screen's
    pointer and focus, so that windows of other tests running beside this
    one on the same display cannot take them. */
namespace desktop
{
    using WindowId = unsigned long;

    class Session
    {
    public:
        Session();
        ~Session();

        /** Whether the display is there. */
        bool isReady() const noexcept { return ready; }

        /** A host window's native id. */
        static WindowId windowOf (juce::Component& hostWindow);

        /** Where a point of a window lies on the screen. */
        juce::Point<int> onScreen (WindowId window, juce::Point<int> local);

        /** Where a window lies on the screen, and its size. */
        juce::Rectangle<int> boundsOf (WindowId window);

        /** The deepest window below a host window that takes file drops: the
            plug-in's own view. 0 when there is none. */
        WindowId dropTargetBelow (WindowId window);

        /** A window anywhere on the screen whose title is name; 0 when none. */
        WindowId windowNamed (const juce::String& name);

        /** What a window shows on the screen now (children and anything
            above it included), as the X server draws it. */
        juce::Image capture (WindowId window);

        /** A window's capture, saved as a PNG artefact in the build folder. */
        void saveScreenshot (WindowId window, const juce::String& name);

        /** The pointer moved to a point of a window. */
        void moveTo (WindowId window, juce::Point<int> local);

        /** A press and release of a mouse button (1 left, 3 right) at a point of a window. */
        void click (WindowId window, juce::Point<int> local, int button = 1);

        /** Keys typed into a window. */
        void type (WindowId window, const juce::String& text);

        /** A click of a user's own hand at a point of the screen: the pointer
            moves there and a button goes down and up through the X server's
            test extension, so that the window manager sees it too and hands
            the keyboard focus to the window clicked, as it does for a user.
            Unlike click(), it reaches whatever window is on top there, so
            only a test with the display to itself may use it. */
        void clickOnScreen (juce::Point<int> screen, int button = 1);

        /** Keys typed on the keyboard, through the test extension: they go
            to the window that holds the focus. */
        void typeOnKeyboard (const juce::String& text);

        /** One key by its X name, pressed on the keyboard. */
        void pressKeyOnKeyboard (const char* keyName);

        /** Drops files on a window at a point of the screen, as a file
            manager does: the XDND protocol, with the paths as a URI list.
            pump runs the host's message loop (where the plug-in's events are
            handled) while the test waits for the target's answers. Returns
            whether the target accepted the drop and said it was finished. */
        bool dropFiles (WindowId target, juce::Point<int> screen, const juce::StringArray& paths,
                        const std::function<void()>& pump);

        Session (const Session&) = delete;
        Session& operator= (const Session&) = delete;

    private:
        void sendInput (WindowId window, int type, juce::Point<int> local, unsigned int state, unsigned int detail);
        void sendKey (WindowId window, unsigned int keycode, unsigned int state);
        unsigned long now();

        void* display = nullptr;
        unsigned long serverTimeAtStart = 0;
        juce::uint32 startedAt = 0;
        WindowId source = 0;
        bool ready = false;
    };
} // namespace desktop
