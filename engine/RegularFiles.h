#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace hollvane
{

// Files a user hands the plug-in (IRs, presets, a folder to step through)
// can be anything with a name: JUCE's existsAsFile() is true for a FIFO,
// whose open() waits for a writer that never comes, and for a device such
// as /dev/zero, which never ends. Only regular files are read.

/** Whether the path names a regular file, after following symbolic links. */
bool isRegularFile (const juce::File& file);

/** The first bytes of a regular file, read through one open of it. */
struct FileStart
{
    juce::MemoryBlock bytes;
    bool wholeFile = true; // false when the file holds more than was read
};

/** All of a regular file when it holds at most maxBytes, else its first
    maxBytes; nothing when the file is no regular file or cannot be read. */
std::optional<FileStart> readRegularFileStart (const juce::File& file, juce::int64 maxBytes);

/** The whole of a regular file of at most maxBytes, or nothing when the
    file is no regular file, is larger, or cannot be read. The bound holds
    even for a file that grows while it is read. */
std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes);

} // namespace hollvane
