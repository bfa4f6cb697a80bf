#pragma once

#include <juce_core/juce_core.h>

/** The editor view's attach log: one line per attach or removal of the VST3
    view, appended to "proxy_<process id>.log" in "Pennivatorium/logs" below
    the user's application-data folder. The two calls are spliced into JUCE's
    VST3 wrapper at configure time (cmake/Vst3ViewHook.cmake), as the first
    statement of the view's attached() and removed(), so they run before
    JUCE's own checks, and on a thread that may not yet be JUCE's message
    thread: file I/O only, nothing that needs the message manager. */
namespace hollvane
{

/** Appends the time stamp, the message and CR LF to this process's log.
    Every failure is silent: the view operation goes on as without the log. */
void appendViewDiagnostic (const juce::String& message);

/** The same, below the given base folder in place of the user's
    application-data folder. An empty base writes nothing: the folder names
    below it would otherwise land relative to wherever the host happens to be. */
void appendViewDiagnosticBelow (const juce::File& baseFolder, const juce::String& message);

/** The message of attached(): the parent handle in lower-case hex, "0x0"
    for none. */
juce::String attachedViewMessage (const void* parent);

/** The message of removed(): whether the view still held its content. JUCE 7
    builds the content when the view is created, so a view removed without
    ever being attached still holds it; only a second removal logs 0. */
juce::String removedViewMessage (bool hasComponent);

} // namespace hollvane
