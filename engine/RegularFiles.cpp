#include "engine/RegularFiles.h"

#include <sys/stat.h>

namespace hollvane
{

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    juce::MemoryBlock bytes;

    // One byte more than allowed tells a file that grew past the bound.
    if (in.readIntoMemoryBlock (bytes, (ssize_t) maxBytes + 1) > (size_t) maxBytes)
        return std::nullopt;

    return bytes;
}

} // namespace hollvane
