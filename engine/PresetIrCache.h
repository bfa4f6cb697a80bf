#pragma once

#include "engine/SafeFileWrite.h"

#include <juce_core/juce_core.h>

namespace hollvane
{

/** An IR that a preset embeds, on its way into the preset IR cache.

    The cache is shared by every plug-in instance and every process of the
    user, and a saved project may point at any file in it. So a file there is
    only ever created whole under a name that nothing has, or put in place of
    one that holds no IR that plays (spoilt by hand); one that plays another
    cabinet is never changed.

    First the bytes are staged: written to a hidden file in the cache folder
    and read there by the IR loader's own reader, so that an IR the loader
    would refuse stops the preset before anything of it is used. Then the
    staged file takes its name. The hidden file goes with the object. */
class StagedPresetIr
{
public:
    StagedPresetIr (const juce::File& cacheFolder, const juce::String& cacheName, juce::MemoryBlock content);

    enum class Staging
    {
        staged,
        couldNotWrite,
        refused ///< the IR loader does not take these bytes
    };

    Staging stage();

    /** The cache file that holds the staged bytes: the cache name when it is
        free, holds these bytes already or holds no IR that plays; otherwise
        the first of the names contentTaggedName gives that is free or holds
        these bytes. An empty File when none can be had. */
    juce::File place();

private:
    juce::File folder;
    juce::String name;
    juce::MemoryBlock content;
    StagedFile staged;
};

} // namespace hollvane
