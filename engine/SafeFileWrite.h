#pragma once

#include <juce_core/juce_core.h>

namespace hollvane
{

// Files written whole (preset files and the two IR caches). JUCE's own
// File::replaceWithData and replaceWithText move their temporary file over
// the target without asking whether the bytes reached it, so a full disk or
// a quota turns a good file into a truncated one and still reports success.
// Their move also deletes the target before it renames, so another process
// that opens the file at that moment finds nothing.

/** How a checked write ended: done, or which step failed. */
enum class SafeWrite
{
    done,
    couldNotCreate, ///< no file can be made there (a folder in the way, no write access)
    couldNotWrite   ///< the bytes did not all reach the disk (full, over a quota or size limit)
};

/** Bytes in a hidden file of their own in a folder, waiting for their name.
    The hidden file goes with the object, so nothing is left behind by a
    write or a check that fails after it. */
class StagedFile
{
public:
    /** A fresh hidden name in folder, ending in extension (".wav"): readers
        that choose a format by the name read the staged file as they will
        read it under its own name. */
    StagedFile (const juce::File& folder, const juce::String& extension);
    ~StagedFile();

    /** Writes exactly these bytes; anything else is a failure. */
    SafeWrite write (const void* data, size_t numBytes);

    const juce::File& getFile() const noexcept { return file; }

    enum class Claim { done, nameTaken, failed };

    /** Gives the bytes the target's name in one step, only if nothing has
        that name yet: of two processes claiming one name, one gets it and
        the other learns that it is taken. */
    Claim claim (const juce::File& target);

    /** Gives the bytes the target's name in one step, in place of whatever
        file had it: the name never names nothing meanwhile. A target that is
        a symbolic link is replaced by the file, not written through. */
    bool replace (const juce::File& target);

    StagedFile (const StagedFile&) = delete;
    StagedFile& operator= (const StagedFile&) = delete;

private:
    juce::File file;
};

/** An exclusive lock on a folder, shared by every process of the user, held
    while the object lives: for a look at a file and a replacement of it that
    no other process may come between. */
class FolderLock
{
public:
    explicit FolderLock (const juce::File& folder);
    ~FolderLock();

    bool isLocked() const noexcept { return descriptor >= 0; }

    FolderLock (const FolderLock&) = delete;
    FolderLock& operator= (const FolderLock&) = delete;

private:
    int descriptor = -1;
};

/** Creates the folder with its parents. A folder that is there already is
    success, also one that another process creates at the same moment
    (JUCE's File::createDirectory reports that as a failure). */
bool createFolder (const juce::File& folder);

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
