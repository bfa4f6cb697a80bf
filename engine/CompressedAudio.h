#pragma once

#include <juce_core/juce_core.h>

namespace hollvane
{

/** How many of the first wanted frames of a FLAC or Ogg Vorbis file its
    codec really decodes, counted with the codec library itself, or -1 for
    a format this does not check.

    JUCE's readers of these formats fill whatever they cannot decode with
    silence and still report success, so a file cut short (a download that
    stopped, a copy onto a full disk) would load as an IR that is silent
    from the cut on, or silent throughout. The format names are JUCE's
    reader names ("FLAC file", "Ogg-Vorbis file"). */
juce::int64 framesThatDecode (const juce::File& file, const juce::String& formatName, juce::int64 wanted);

} // namespace hollvane
