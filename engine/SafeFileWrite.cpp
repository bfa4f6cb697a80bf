#include "engine/SafeFileWrite.h"

namespace hollvane
{

namespace
{
    /** A fresh hidden name in the target's folder. Not derived from the
        target's name: that would be longer than the target's and could pass
        the file system's limit on names where the target itself does not. */
    juce::File temporarySiblingOf (const juce::File& target)
    {
        return target.getParentDirectory()
            .getNonexistentChildFile (".hollvane_" + juce::Uuid().toString().substring (0, 12), ".tmp", false);
    }

    SafeWrite writeWhole (const juce::File& file, const void* data, size_t numBytes)
    {
        {
            juce::FileOutputStream out (file);

            if (! out.openedOk())
                return SafeWrite::couldNotCreate;

            const bool written = numBytes == 0 || out.write (data, numBytes);

            // The stream keeps small writes in its buffer until here, and
            // reports a failure of that last write only through its status.
            out.flush();

            if (! written || ! out.getStatus().wasOk())
                return SafeWrite::couldNotWrite;
        }

        // A write cut short by a size limit is not always an error to the
        // stream, so what counts is how much reached the file.
        return file.getSize() == static_cast<juce::int64> (numBytes) ? SafeWrite::done : SafeWrite::couldNotWrite;
    }
} // namespace

SafeWrite writeFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return SafeWrite::couldNotCreate;

    const auto temporaryFile = temporarySiblingOf (target);

    // Deletes the temporary file when it goes, unless it has replaced the target.
    const juce::TemporaryFile temporary (target, temporaryFile);

    if (const auto written = writeWhole (temporaryFile, data, numBytes); written != SafeWrite::done)
        return written;

    return temporary.overwriteTargetFileWithTemporary() ? SafeWrite::done : SafeWrite::couldNotWrite;
}

bool replaceFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    return writeFileSafely (target, data, numBytes) == SafeWrite::done;
}

bool replaceFileSafely (const juce::File& target, const juce::MemoryBlock& data)
{
    return replaceFileSafely (target, data.getData(), data.getSize());
}

bool replaceFileWithTextSafely (const juce::File& target, const juce::String& text, const char* lineFeed)
{
    juce::MemoryOutputStream bytes;

    if (! bytes.writeText (text, false, false, lineFeed))
        return false;

    return replaceFileSafely (target, bytes.getData(), bytes.getDataSize());
}

} // namespace hollvane
