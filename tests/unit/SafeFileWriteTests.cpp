#include "engine/SafeFileWrite.h"
#include "support/FileSizeLimit.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

using namespace hollvane;

namespace
{
    std::atomic<int> fsyncFailuresToInject { 0 };
}

/** This test program's fsync: a stream's flush ends with one, and a disk
    that took the bytes into its cache can still fail to store them (an I/O
    error or a full quota at write-back). Such a failure leaves the file's
    size right, so only the flush's own status shows it. Passes every call
    through but the ones a test asks to fail. */
extern "C" int fsync (int fd)
{
    if (fsyncFailuresToInject.load() > 0)
    {
        --fsyncFailuresToInject;
        errno = EIO;
        return -1;
    }

    return static_cast<int> (syscall (SYS_fsync, fd));
}

namespace
{
    juce::MemoryBlock pattern (size_t size, juce::uint8 seed)
    {
        juce::MemoryBlock bytes (size);

        for (size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<char> ((i * 7 + seed) & 0xff);

        return bytes;
    }

    /** Every entry directly in the folder, hidden ones included, by name. */
    juce::StringArray entriesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            names.add (f.getFileName());

        names.sort (false);
        return names;
    }
} // namespace

TEST (SafeFileWrite, WritesExactlyTheBytesOverAnyEarlierFile)
{
    const TempFolder folder;
    const auto target = folder.get().getChildFile ("cab.wav");

    for (const size_t size : { size_t { 100 }, size_t { 200000 }, size_t { 10 } })
    {
        const auto data = pattern (size, (juce::uint8) size);
        ASSERT_TRUE (replaceFileSafely (target, data)) << size;
        EXPECT_EQ (bytesOf (target), data) << size;
        EXPECT_EQ (entriesIn (folder.get()), juce::StringArray ({ "cab.wav" })) << size;
    }
}

TEST (SafeFileWrite, TextIsTheUtf8ThatJucesReplaceWithTextWrites)
{
    const TempFolder folder;
    const juce::String text (juce::CharPointer_UTF8 ("<a>\nL\xc3\xa4uft \xe2\x9c\x93\r\nzwei\n</a>"));

    const auto ours = folder.get().getChildFile ("ours.hvpreset");
    const auto juces = folder.get().getChildFile ("juces.hvpreset");
    ASSERT_TRUE (replaceFileWithTextSafely (ours, text, "\r\n"));
    ASSERT_TRUE (juces.replaceWithText (text, false, false, "\r\n"));

    EXPECT_EQ (bytesOf (ours), bytesOf (juces));
}

TEST (SafeFileWrite, AWriteThatDoesNotFitLeavesTheTargetAsItWas)
{
    // Under a file size limit the write into the temporary file stops short,
    // which JUCE's own replaceWithData would move over the target regardless.
    struct Case { const char* what; size_t limit; size_t size; bool earlierFile; };
    const Case cases[] = {
        { "all in the stream's buffer, cut at its flush", 8000,  12000,  true },
        { "past the stream's buffer, cut mid-write",      65536, 300000, true },
        { "no earlier file",                               8000,  12000,  false },
    };

    for (const auto& c : cases)
    {
        const TempFolder folder;
        const auto target = folder.get().getChildFile ("Lead.hvpreset");
        const auto earlier = pattern (1000, 1);

        if (c.earlierFile)
        {
            ASSERT_TRUE (replaceFileSafely (target, earlier));
        }

        const auto before = entriesIn (folder.get());
        EXPECT_FALSE (withFileSizeLimit (c.limit, [&] { return replaceFileSafely (target, pattern (c.size, 2)); })) << c.what;
        EXPECT_EQ (entriesIn (folder.get()), before) << c.what;

        if (c.earlierFile)
        {
            EXPECT_EQ (bytesOf (target), earlier) << c.what;
        }
    }
}

TEST (SafeFileWrite, AStoreThatFailsAfterTheBytesArrivedLeavesTheTargetAsItWas)
{
    for (const size_t size : { size_t { 12000 }, size_t { 300000 } })
    {
        const TempFolder folder;
        const auto target = folder.get().getChildFile ("Lead.hvpreset");
        const auto earlier = pattern (1000, 1);
        ASSERT_TRUE (replaceFileSafely (target, earlier));

        fsyncFailuresToInject = 1;
        EXPECT_FALSE (replaceFileSafely (target, pattern (size, 2))) << size;
        ASSERT_EQ (fsyncFailuresToInject.load(), 0) << "the write never flushed";

        EXPECT_EQ (bytesOf (target), earlier) << size;
        EXPECT_EQ (entriesIn (folder.get()), juce::StringArray ({ "Lead.hvpreset" })) << size;
    }
}

TEST (SafeFileWrite, AFolderOrAMissingFolderIsNoTarget)
{
    const TempFolder folder;
    const auto inTheWay = folder.get().getChildFile ("cab.wav");
    ASSERT_TRUE (inTheWay.getChildFile ("keep").create());

    const auto data = pattern (100, 3);
    EXPECT_FALSE (replaceFileSafely (inTheWay, data));
    EXPECT_TRUE (inTheWay.getChildFile ("keep").existsAsFile());

    EXPECT_FALSE (replaceFileSafely (folder.get().getChildFile ("missing").getChildFile ("cab.wav"), data));
    EXPECT_FALSE (replaceFileSafely (juce::File(), data));
    EXPECT_EQ (entriesIn (folder.get()), juce::StringArray ({ "cab.wav" }));
}
