#include "engine/SafeFileWrite.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace hollvane
{

namespace
{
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

//==============================================================================
// A fresh hidden name, not one derived from the target's: that would be
// longer than the target's and could pass the file system's limit on names
// where the target itself does not. The process id keeps the names of two
// processes apart, which a random part alone need not (a forked process
// starts from its parent's state).
StagedFile::StagedFile (const juce::File& folder, const juce::String& extension)
    : file (folder.getNonexistentChildFile (".hollvane_" + juce::String (::getpid()) + "_" + juce::Uuid().toString().substring (0, 12),
                                            extension, false))
{
}

StagedFile::~StagedFile()
{
    file.deleteFile();
}

SafeWrite StagedFile::write (const void* data, size_t numBytes)
{
    return writeWhole (file, data, numBytes);
}

StagedFile::Claim StagedFile::claim (const juce::File& target)
{
    const auto from = file.getFullPathName(), to = target.getFullPathName();

    // A second name for the staged file, which link() gives only when no
    // entry has it: the test and the creation are one step.
    if (::link (from.toRawUTF8(), to.toRawUTF8()) == 0)
        return Claim::done;

    if (errno == EEXIST)
        return Claim::nameTaken;

    // File systems without hard links can still rename without replacing.
    if (::renameat2 (AT_FDCWD, from.toRawUTF8(), AT_FDCWD, to.toRawUTF8(), RENAME_NOREPLACE) == 0)
        return Claim::done;

    return errno == EEXIST ? Claim::nameTaken : Claim::failed;
}

bool StagedFile::replace (const juce::File& target)
{
    return ::rename (file.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

//==============================================================================
FolderLock::FolderLock (const juce::File& folder)
    : descriptor (::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (descriptor < 0)
        return;

    int locked = -1;

    do
        locked = ::flock (descriptor, LOCK_EX);
    while (locked != 0 && errno == EINTR);

    if (locked != 0)
    {
        ::close (descriptor);
        descriptor = -1;
    }
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // releases the lock
}

//==============================================================================
bool createFolder (const juce::File& folder)
{
    if (folder == juce::File())
        return false;

    if (folder.isDirectory())
        return true;

    const auto parent = folder.getParentDirectory();

    if (parent == folder || ! createFolder (parent))
        return false;

    return ::mkdir (folder.getFullPathName().toRawUTF8(), 0777) == 0 || folder.isDirectory();
}

SafeWrite writeFileSafely (const juce::File& target, const void* data, size_t numBytes)
{
    if (target == juce::File() || target.isDirectory())
        return SafeWrite::couldNotCreate;

    StagedFile staged (target.getParentDirectory(), ".tmp");

    if (const auto written = staged.write (data, numBytes); written != SafeWrite::done)
        return written;

    return staged.replace (target) ? SafeWrite::done : SafeWrite::couldNotWrite;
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
