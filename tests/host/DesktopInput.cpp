/*
 * Drives a hosted plug-in's windows through the X server on a connection the Session opens itself.
 * The constructor opens the display, creates an unmapped 1x1 source window and reads the server's
 * clock from a property change; the event senders then stamp their events with that clock plus the
 * milliseconds elapsed since. Window lookups walk the window tree with XQueryTree. click, moveTo
 * and type send synthetic events straight to one window with XSendEvent, while clickOnScreen,
 * typeOnKeyboard and pressKeyOnKeyboard go through the XTest extension to whatever holds the
 * pointer or focus. dropFiles plays the source side of XDND, answering the target's requests on
 * this connection while the caller's pump runs the host. Most methods use the display without
 * checking it, so isReady must be checked first.
 */
#include "host/DesktopInput.h"

// Xlib last: its macros (None, Bool, Status...) would clash with JUCE's names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <vector>

namespace desktop
{

namespace
{
    ::Display* xDisplay (void* d) { return static_cast<::Display*> (d); }

    // Returns the direct children as a copy, in the order XQueryTree gives them. A failed query,
    // or a window with no children, gives an empty vector, and the Xlib-owned array is freed only
    // when one came back.
    std::vector<::Window> childrenOf (::Display* d, ::Window w)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        std::vector<::Window> result;

        if (XQueryTree (d, w, &root, &parent, &children, &n) != 0 && children != nullptr)
        {
            result.assign (children, children + n);
            XFree (children);
        }

        return result;
    }

    // Scans every property atom set on w. When XListProperties fails, n stays 0, so the loop does
    // nothing and the answer is false.
    bool hasProperty (::Display* d, ::Window w, Atom property)
    {
        int n = 0;
        auto* properties = XListProperties (d, w, &n);
        bool found = false;

        for (int i = 0; i < n; ++i)
            found = found || properties[i] == property;

        if (properties != nullptr)
            XFree (properties);

        return found;
    }

    juce::String titleOf (::Display* d, ::Window w)
    {
        // JUCE writes the title as UTF8_STRING, which XFetchName does not read.
        XTextProperty property {};

        if (XGetWMName (d, w, &property) == 0 || property.value == nullptr)
            return {};

        // nitems is used as the title's length in bytes. The Xlib buffer is freed once the text
        // has been copied into the juce::String.
        const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (property.value), (int) property.nitems);
        XFree (property.value);
        return title;
    }

    /** Runs until done() or ten seconds have passed, pumping the host and
        answering the test's own X events meanwhile. */
    bool waitUntil (const std::function<bool()>& done, const std::function<void()>& pump, const std::function<void()>& serve)
    {
        // The deadline is in the millisecond counter's units. done() is asked once more after the
        // loop, so a condition met by the last pump still counts; false means the ten seconds ran
        // out.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! done() && juce::Time::getMillisecondCounter() < deadline)
        {
            pump();
            serve();
        }

        return done();
    }
} // namespace

Session::Session()
{
    // With a null name XOpenDisplay uses the DISPLAY environment variable. On failure display
    // stays null and ready stays false, so the destructor does nothing.
    auto* d = XOpenDisplay (nullptr);
    display = d;

    if (d == nullptr)
        return;

    // The drag source of drops: a window of the test's own that is never shown.
    source = XCreateSimpleWindow (d, DefaultRootWindow (d), 0, 0, 1, 1, 0, 0, 0);

    // The server's clock, read from a property change, stamps the events
    // sent later, so that they fall in line with the server's own.
    XSelectInput (d, source, PropertyChangeMask);
    // Appending zero bytes changes nothing, but the server still sends PropertyNotify with its own
    // timestamp. XWindowEvent blocks until that event arrives, which works only because
    // PropertyChangeMask was selected on the line before.
    XChangeProperty (d, source, XInternAtom (d, "HOLLVANE_TEST_CLOCK", False), XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    XWindowEvent (d, source, PropertyChangeMask, &e);
    serverTimeAtStart = e.xproperty.time;
    // Both clocks are read at the same moment, so now() can add the local milliseconds elapsed to
    // the server's time.
    startedAt = juce::Time::getMillisecondCounter();
    ready = true;
}

Session::~Session()
{
    if (auto* d = xDisplay (display))
    {
        XDestroyWindow (d, source);
        XCloseDisplay (d);
    }
}

// Gives 0 while the component has no peer, for example before its window is on the desktop.
WindowId Session::windowOf (juce::Component& hostWindow)
{
    auto* peer = hostWindow.getPeer();
    return peer != nullptr ? (WindowId) peer->getNativeHandle() : 0;
}

juce::Point<int> Session::onScreen (WindowId window, juce::Point<int> local)
{
    auto* d = xDisplay (display);
    int x = 0, y = 0;
    ::Window child = 0;
    // The child that XTranslateCoordinates reports is not needed; only the root coordinates are
    // returned.
    XTranslateCoordinates (d, window, DefaultRootWindow (d), local.x, local.y, &x, &y, &child);
    return { x, y };
}

// A failed attribute query gives an empty rectangle, which capture treats as a window that is
// gone. A 400x300 window whose corner is at screen (10, 20) gives (10, 20) to (410, 320).
juce::Rectangle<int> Session::boundsOf (WindowId window)
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (xDisplay (display), window, &attributes) == 0)
        return {};

    return { onScreen (window, {}), onScreen (window, {}) + juce::Point<int> (attributes.width, attributes.height) };
}

// Depth-first: a child's whole subtree is searched before the children themselves are tested, so
// the deepest XdndAware window wins over an aware ancestor. The window passed in is never tested
// itself. Each level queries the tree twice.
WindowId Session::dropTargetBelow (WindowId window)
{
    auto* d = xDisplay (display);
    const auto aware = XInternAtom (d, "XdndAware", False);

    for (const auto child : childrenOf (d, window))
        if (const auto deeper = dropTargetBelow (child); deeper != 0)
            return deeper;

    for (const auto child : childrenOf (d, window))
        if (hasProperty (d, child, aware))
            return child;

    return 0;
}

// Searches the tree from the root with an explicit stack, comparing titles exactly. The first
// match found is returned, so when titles repeat, the winner depends on the order XQueryTree lists
// children.
WindowId Session::windowNamed (const juce::String& name)
{
    auto* d = xDisplay (display);
    std::vector<::Window> toVisit { DefaultRootWindow (d) };

    while (! toVisit.empty())
    {
        const auto w = toVisit.back();
        toVisit.pop_back();

        if (titleOf (d, w) == name)
            return w;

        for (const auto child : childrenOf (d, w))
            toVisit.push_back (child);
    }

    return 0;
}

juce::Image Session::capture (WindowId window)
{
    // The screen's area under the window, so that what covers it shows too.
    const auto area = boundsOf (window);

    if (area.isEmpty())
        return {};

    // Reads from the root window, not from the window itself, so the image holds whatever is drawn
    // over that area.
    auto* shot = XGetImage (xDisplay (display), DefaultRootWindow (xDisplay (display)), area.getX(), area.getY(),
                            (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (shot == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            // Red is taken from bits 16 to 23 of each XGetPixel value, green from 8 to 15 and blue
            // from 0 to 7.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                  (juce::uint8) (pixel & 0xff)));
        }

    XDestroyImage (shot);
    return image;
}

void Session::saveScreenshot (WindowId window, const juce::String& name)
{
    const auto image = capture (window);

    if (! image.isValid())
        return; // the window is gone: nothing to show

    const auto file = juce::File (HOLLVANE_SNAPSHOT_FOLDER).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    // juce::FileOutputStream writes at the end of an existing file, so an old screenshot is
    // deleted first to keep each PNG whole.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

unsigned long Session::now()
{
    // The millisecond counter is a uint32, so its difference stays right even across wrap-around.
    // If startedAt was 1000 and the counter now reads 1250, the time sent is the server's start
    // time plus 250.
    return serverTimeAtStart + (juce::Time::getMillisecondCounter() - startedAt);
}

void Session::moveTo (WindowId window, juce::Point<int> local)
{
    sendInput (window, MotionNotify, local, 0, 0);
    XFlush (xDisplay (display));
}

void Session::click (WindowId window, juce::Point<int> local, int button)
{
    // The release reports the button as still held in state, as a real release does; the press
    // carries state 0. Only button 3 gets Button3Mask, and every other number gets Button1Mask.
    const unsigned int held = button == 3 ? Button3Mask : Button1Mask;
    sendInput (window, ButtonPress, local, 0, (unsigned int) button);
    sendInput (window, ButtonRelease, local, held, (unsigned int) button);
    XFlush (xDisplay (display));
}

void Session::sendInput (WindowId window, int type, juce::Point<int> local, unsigned int state, unsigned int detail)
{
    auto* d = xDisplay (display);
    const auto screen = onScreen (window, local);

    // Pointer and key events share these fields, in the same places.
    XEvent e {};
    auto& k = e.xkey;
    k.type = type;
    k.display = d;
    k.window = window;
    k.root = DefaultRootWindow (d);
    // Timestamps from the server's clock keep these events in order with the ones the server
    // generates itself.
    k.time = now();
    k.x = local.x;
    k.y = local.y;
    k.x_root = screen.x;
    k.y_root = screen.y;
    k.state = state;
    k.same_screen = True;

    // detail becomes the button number for button events and the keycode for key events; motion
    // events ignore it.
    if (type == ButtonPress || type == ButtonRelease)
        e.xbutton.button = detail;
    else if (type == KeyPress || type == KeyRelease)
        k.keycode = detail;

    // An empty mask sends the event to the client that made the window.
    XSendEvent (d, window, False, NoEventMask, &e);
}

void Session::sendKey (WindowId window, unsigned int keycode, unsigned int state)
{
    // Key events carry the point (0, 0) of the window; press and release share one modifier state.
    sendInput (window, KeyPress, {}, state, keycode);
    sendInput (window, KeyRelease, {}, state, keycode);
}

void Session::type (WindowId window, const juce::String& text)
{
    auto* d = xDisplay (display);

    for (const auto c : text)
    {
        // Latin-1 characters are their own key symbols; those on a key's
        // second level need Shift.
        const auto symbol = (KeySym) c;
        // A character with no keycode on this keyboard is skipped. For 'A', the key found has 'a'
        // on level 0, so the symbols differ and the key is sent with ShiftMask.
        const auto code = XKeysymToKeycode (d, symbol);

        if (code != 0)
            sendKey (window, code, XkbKeycodeToKeysym (d, code, 0, 0) == symbol ? 0u : (unsigned int) ShiftMask);
    }

    // All the keys are queued first and flushed once at the end.
    XFlush (d);
}

void Session::clickOnScreen (juce::Point<int> screen, int button)
{
    auto* d = xDisplay (display);
    // A screen of -1 means the pointer's current screen. CurrentTime lets the server stamp these
    // events itself.
    XTestFakeMotionEvent (d, -1, screen.x, screen.y, CurrentTime);
    XTestFakeButtonEvent (d, (unsigned int) button, True, CurrentTime);
    XTestFakeButtonEvent (d, (unsigned int) button, False, CurrentTime);
    XFlush (d);
}

void Session::typeOnKeyboard (const juce::String& text)
{
    auto* d = xDisplay (display);
    const auto shift = XKeysymToKeycode (d, XK_Shift_L);

    for (const auto c : text)
    {
        const auto symbol = (KeySym) c;
        const auto code = XKeysymToKeycode (d, symbol);

        if (code == 0)
            continue;

        // For a shifted character, the left Shift key is held around the key and released after
        // it, so the next character starts unshifted.
        const bool shifted = XkbKeycodeToKeysym (d, code, 0, 0) != symbol;

        if (shifted)
            XTestFakeKeyEvent (d, shift, True, CurrentTime);

        XTestFakeKeyEvent (d, code, True, CurrentTime);
        XTestFakeKeyEvent (d, code, False, CurrentTime);

        if (shifted)
            XTestFakeKeyEvent (d, shift, False, CurrentTime);
    }

    XFlush (d);
}

void Session::pressKeyOnKeyboard (const char* keyName)
{
    auto* d = xDisplay (display);
    // keyName is a keysym name as XStringToKeysym reads it, such as "Return".
    const auto code = XKeysymToKeycode (d, XStringToKeysym (keyName));
    XTestFakeKeyEvent (d, code, True, CurrentTime);
    XTestFakeKeyEvent (d, code, False, CurrentTime);
    XFlush (d);
}

bool Session::dropFiles (WindowId target, juce::Point<int> screen, const juce::StringArray& paths,
                         const std::function<void()>& pump)
{
    auto* d = xDisplay (display);
    const auto atom = [d] (const char* name) { return XInternAtom (d, name, False); };
    const auto uriList = atom ("text/uri-list");

    juce::String uris;

    // Each file becomes a file URL on its own line, ended with CR LF.
    for (const auto& path : paths)
        uris << juce::URL (juce::File (path)).toString (false) << "\r\n";

    // Owning XdndSelection makes the target's conversion request come back to this connection,
    // where serve answers it.
    XSetSelectionOwner (d, atom ("XdndSelection"), source, CurrentTime);

    const auto send = [&] (Atom type, long l1, long l2, long l3, long l4)
    {
        XEvent e {};
        e.xclient.type = ClientMessage;
        e.xclient.display = d;
        e.xclient.window = target;
        e.xclient.message_type = type;
        e.xclient.format = 32;
        // XDND puts the source window in the first data field of every message.
        e.xclient.data.l[0] = (long) source;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent (d, target, False, NoEventMask, &e);
        XFlush (d);
    };

    bool dataSent = false, statusSeen = false, accepted = false, finished = false;

    const auto serve = [&]
    {
        // Drains every event queued on this connection without blocking. A request for any type
        // other than the URI list is refused with the property None.
        while (XPending (d) > 0)
        {
            XEvent e;
            XNextEvent (d, &e);

            if (e.type == SelectionRequest)
            {
                const auto& request = e.xselectionrequest;
                XEvent reply {};
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.requestor;
                reply.xselection.selection = request.selection;
                reply.xselection.target = request.target;
                reply.xselection.time = request.time;
                reply.xselection.property = None;

                if (request.target == uriList)
                {
                    XChangeProperty (d, request.requestor, request.property, uriList, 8, PropModeReplace,
                                     reinterpret_cast<const unsigned char*> (uris.toRawUTF8()), (int) uris.getNumBytesAsUTF8());
                    reply.xselection.property = request.property;
                    dataSent = true;
                }

                XSendEvent (d, request.requestor, False, NoEventMask, &reply);
                XFlush (d);
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atom ("XdndStatus"))
            {
                statusSeen = true;
                // Bit 0 of the second field of XdndStatus says whether the target will accept the
                // drop.
                accepted = (e.xclient.data.l[1] & 1) != 0;
            }
            else if (e.type == ClientMessage && e.xclient.message_type == atom ("XdndFinished"))
            {
                finished = true;
            }
        }
    };

    // Version 3 of the protocol, one type given in the message itself.
    send (atom ("XdndEnter"), 3L << 24, (long) uriList, 0, 0);
    // The target fetches the data only once it has seen the enter message. The wait's result is
    // not checked, so the position message goes out even after a timeout.
    waitUntil ([&] { return dataSent; }, pump, serve);

    // Cleared so that a status that arrived earlier is not taken as the answer to this position.
    statusSeen = false;
    // The point is packed with x in the high 16 bits and y in the low ones: (300, 200) gives 300 ×
    // 65536 + 200 = 19661000.
    send (atom ("XdndPosition"), 0, ((long) screen.x << 16) | (long) screen.y, CurrentTime, (long) atom ("XdndActionCopy"));

    // With no status within ten seconds, or a refusal, the drag is abandoned with XdndLeave so the
    // target leaves its drag state.
    if (! waitUntil ([&] { return statusSeen; }, pump, serve) || ! accepted)
    {
        send (atom ("XdndLeave"), 0, 0, 0, 0);
        return false;
    }

    send (atom ("XdndDrop"), 0, CurrentTime, 0, 0);
    // True only if XdndFinished arrives within ten seconds of the drop.
    return waitUntil ([&] { return finished; }, pump, serve);
}

} // namespace desktop
