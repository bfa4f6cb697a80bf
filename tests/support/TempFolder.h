#pragma once

#include <juce_core/juce_core.h>

/** A uniquely named folder in the temporary directory, deleted with its
    contents when the object goes. */
class TempFolder
{
public:
    // A random name, not the first free one: ctest runs test processes side
    // by side, and two of them picking the same free name would share it.
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("hollvane-test-" + juce::Uuid().toDashedString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    const juce::File& get() const noexcept { return folder; }

    TempFolder (const TempFolder&) = delete;
    TempFolder& operator= (const TempFolder&) = delete;

private:
    juce::File folder;
};

/** What a file holds, byte for byte (nothing for a file that cannot be read). */
inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
