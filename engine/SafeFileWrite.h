#pragma once

#include <juce_core/juce_core.h>

namespace hollvane
{

// Files written whole (preset files and the two IR caches). JUCE's own
// File::replaceWithData and replaceWithText move their temporary file over
// the target without asking whether the bytes reached it, so a full disk or
// a quota turns a good file into a truncated one and still reports success.

/** How a checked write ended: done, or which step failed. */
enum class SafeWrite
{
    done,
    couldNotCreate, ///< no file can be made there (a folder in the way, no write access)
    couldNotWrite   ///< the bytes did not all reach the disk (full, over a quota or size limit)
};

/** Replaces target with exactly these bytes, or leaves it as it was.
    The bytes go to a hidden temporary file in the target's folder, which
    replaces the target only once all of them are known to be in it; on any
    failure the temporary file is removed. A target that is a symbolic link
    is replaced by the new file, not written through. */
SafeWrite writeFileSafely (const juce::File& target, const void* data, size_t numBytes);

/** writeFileSafely, true when done. */
bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes);

bool replaceFileSafely (const juce::File& target, const juce::MemoryBlock& data);

/** The same for text, stored as UTF-8 without a byte-order mark and with
    lineFeed as every line end (the bytes JUCE's replaceWithText writes). */
bool replaceFileWithTextSafely (const juce::File& target, const juce::String& text, const char* lineFeed);

} // namespace hollvane
