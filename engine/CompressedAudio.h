#pragma once

#include <juce_core/juce_core.h>

namespace hollvane
{

/** How many of the first wanted frames of a FLAC or Ogg Vorbis file, held
    in memory, its codec really decodes in order from the first, counted
    with the codec library itself; or -1 for a format this does not check.

    JUCE's readers of these formats fill whatever they cannot decode with
    silence and still report success, so a file cut short (a download that
    stopped, a copy onto a full disk) would load as an IR that is silent
    from the cut on, or silent throughout. Bytes the decoder skips before it
    finds a frame lose no audio and do not stop the count; a frame lost or
    damaged on the way does. The format names are JUCE's reader names
    ("FLAC file", "Ogg-Vorbis file"). */
juce::int64 framesThatDecode (const juce::MemoryBlock& file, const juce::String& formatName, juce::int64 wanted);

} // namespace hollvane
