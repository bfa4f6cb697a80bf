#include "ui/ViewDiagnostics.h"

#include <cstdint>

#include <unistd.h>

namespace hollvane
{

void appendViewDiagnostic (const juce::String& message)
{
    appendViewDiagnosticBelow (juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory), message);
}

void appendViewDiagnosticBelow (const juce::File& baseFolder, const juce::String& message)
{
    if (baseFolder.getFullPathName().isEmpty())
        return;

    const auto folder = baseFolder.getChildFile ("Pennivatorium").getChildFile ("logs");
    folder.createDirectory();

    const auto log = folder.getChildFile ("proxy_" + juce::String ((juce::int64) getpid()) + ".log");
    const auto line = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S") + message + "\r\n";

    // UTF-8 as it stands: the line already ends in CR LF, and JUCE's default
    // line-end conversion would rewrite it. One open-append-close per line
    // keeps the lines of several instances in one process whole.
    log.appendText (line, false, false, nullptr);
}

juce::String attachedViewMessage (const void* parent)
{
    const auto handle = (juce::uint64) reinterpret_cast<std::uintptr_t> (parent);
    return " | IPLUGVIEW_DIAG attached parent=0x" + juce::String::toHexString (handle);
}

juce::String removedViewMessage (bool hasComponent)
{
    return juce::String (" | IPLUGVIEW_DIAG removed hasComponent=") + (hasComponent ? "1" : "0");
}

} // namespace hollvane
