#include "engine/RegularFiles.h"

#include <sys/stat.h>

namespace hollvane
{

namespace
{
    constexpr int chunkBytes = 1 << 16;
} // namespace

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<FileStart> readRegularFileStart (const juce::File& file, juce::int64 maxBytes)
{
    if (! isRegularFile (file))
        return std::nullopt;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return std::nullopt;

    FileStart start;

    {
        // Read until the end of what was opened. JUCE's own helpers size
        // the read by the path's length at that moment, which is another
        // file's once this one has been replaced, and would cut it short.
        juce::MemoryOutputStream out (start.bytes, false);
        juce::HeapBlock<char> chunk (chunkBytes);

        // One byte more than asked for tells a file that holds more, even
        // one that grew since it was opened.
        for (juce::int64 total = 0; total <= maxBytes;)
        {
            const auto got = in.read (chunk, (int) std::min<juce::int64> (chunkBytes, maxBytes + 1 - total));

            if (got <= 0)
                break;

            out.write (chunk, (size_t) got);
            total += got;
        }
    }

    // A failed read ends the loop as the file's end would: what came before
    // it is no whole file.
    if (in.getStatus().failed())
        return std::nullopt;

    if ((juce::int64) start.bytes.getSize() > maxBytes)
    {
        start.bytes.setSize ((size_t) maxBytes);
        start.wholeFile = false;
    }

    return start;
}

std::optional<juce::MemoryBlock> readRegularFile (const juce::File& file, juce::int64 maxBytes)
{
    // Refused before anything is read when the file is already too large.
    if (! isRegularFile (file) || file.getSize() > maxBytes)
        return std::nullopt;

    auto start = readRegularFileStart (file, maxBytes);

    if (! start.has_value() || ! start->wholeFile)
        return std::nullopt;

    return std::move (start->bytes);
}

} // namespace hollvane
