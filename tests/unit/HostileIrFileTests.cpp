// IR files as a hostile or unlucky user hands them over: files that hold no
// playable numbers, files cut short, and paths that are no regular files.

#include "engine/IrFiles.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/ChildProcess.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "ui/ImpulseBrowsing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <utility>
#include <vector>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;

    /** A 32-bit float WAV file of a decaying IR with one sample set to value. */
    void writeFloatIrWith (const juce::File& file, float value)
    {
        auto ir = harness::decayingIr (2000, 1, 4);
        ir.setSample (0, 700, value);
        audio_files::write (file, ir, rate, 32);
    }

    /** The first bytes of a complete file of the format the name gives. */
    void writeCutShort (const juce::File& file, const std::function<size_t (size_t)>& keptOf)
    {
        audio_files::write (file, audio_files::tones (2, 24000), rate);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes));
        const auto kept = keptOf (bytes.getSize());
        ASSERT_LT (kept, bytes.getSize());
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), kept));
    }

    /** The pages of an Ogg stream: where each begins and how long it is. */
    std::vector<std::pair<size_t, size_t>> oggPagesOf (const juce::MemoryBlock& ogg)
    {
        const auto* bytes = static_cast<const juce::uint8*> (ogg.getData());
        std::vector<std::pair<size_t, size_t>> pages;

        for (size_t page = 0; page + 27 <= ogg.getSize();)
        {
            const size_t segments = bytes[page + 26];
            size_t length = 27 + segments;

            for (size_t s = 0; s < segments; ++s)
                length += bytes[page + 27 + s];

            pages.emplace_back (page, length);
            page += length;
        }

        return pages;
    }

    /** Where an Ogg stream's first page of audio begins: after the pages
        of its headers, the first page with a granule position. */
    size_t firstAudioPageOf (const juce::MemoryBlock& ogg)
    {
        const auto* bytes = static_cast<const juce::uint8*> (ogg.getData());

        for (const auto& [start, length] : oggPagesOf (ogg))
            if (juce::ByteOrder::littleEndianInt64 (bytes + start + 6) != 0)
                return start;

        return ogg.getSize();
    }

    /** The bytes of a stereo audio file of the format the extension names,
        holding a decaying noise burst (tones would fit an Ogg stream into
        too few pages to leave one out). */
    juce::MemoryBlock encoded (const juce::String& extension, int length)
    {
        const TempFolder scratch;
        const auto file = scratch.get().getChildFile ("encoded" + extension);
        audio_files::write (file, harness::decayingIr (length, 2, 3), rate);
        return bytesOf (file);
    }

    /** Where a FLAC stream's first frame begins: after "fLaC" and the
        metadata blocks, the last of which has the top bit of its type set. */
    size_t firstFlacFrameOf (const juce::MemoryBlock& flac)
    {
        const auto* bytes = static_cast<const juce::uint8*> (flac.getData());
        size_t block = 4;

        while (block + 4 <= flac.getSize())
        {
            const bool last = (bytes[block] & 0x80) != 0;
            block += 4 + (((size_t) bytes[block + 1] << 16) | ((size_t) bytes[block + 2] << 8) | bytes[block + 3]);

            if (last)
                break;
        }

        return block;
    }

    /** The bytes with count zero bytes put in at position. */
    juce::MemoryBlock withZerosInserted (const juce::MemoryBlock& bytes, size_t position, size_t count)
    {
        juce::MemoryBlock result (bytes);
        result.insert (juce::MemoryBlock (count, true).getData(), count, position);
        return result;
    }

    /** The bytes with one byte, halfway through, turned into its complement. */
    juce::MemoryBlock withAByteFlippedHalfway (const juce::MemoryBlock& bytes)
    {
        juce::MemoryBlock result (bytes);
        result[result.getSize() / 2] = (char) ~result[result.getSize() / 2];
        return result;
    }

    /** The Ogg stream without the page in the middle of its audio: what is
        left holds a hole, and a last page that still names the full length. */
    juce::MemoryBlock withTheMiddlePageLeftOut (const juce::MemoryBlock& ogg)
    {
        const auto pages = oggPagesOf (ogg);
        const auto firstAudio = firstAudioPageOf (ogg);
        std::vector<std::pair<size_t, size_t>> audioPages;

        for (const auto& page : pages)
            if (page.first >= firstAudio)
                audioPages.push_back (page);

        if (audioPages.size() < 3)
        {
            ADD_FAILURE() << "too few pages of audio to leave one out";
            return ogg;
        }

        const auto [start, length] = audioPages[audioPages.size() / 2];
        juce::MemoryBlock result (ogg);
        result.removeSection (start, length);
        return result;
    }

    struct Hostile
    {
        const char* what;
        const char* name;
        std::function<void (const juce::File&)> make;
        const char* message;
    };

    const std::vector<Hostile>& hostileFiles()
    {
        static const std::vector<Hostile> files {
            { "a NaN sample", "nan.wav", [] (auto& f) { writeFloatIrWith (f, std::numeric_limits<float>::quiet_NaN()); }, "Could not read impulse" },
            { "a +Inf sample", "inf.wav", [] (auto& f) { writeFloatIrWith (f, std::numeric_limits<float>::infinity()); }, "Could not read impulse" },
            { "a -Inf sample", "minus inf.wav", [] (auto& f) { writeFloatIrWith (f, -std::numeric_limits<float>::infinity()); }, "Could not read impulse" },
            { "a sample near the largest float", "huge.wav", [] (auto& f) { writeFloatIrWith (f, 3.0e38f); }, "Could not read impulse" },
            { "a sample of 1e7", "ten million.wav", [] (auto& f) { writeFloatIrWith (f, 1.0e7f); }, "Could not read impulse" },
            { "a sample of -1e7", "minus ten million.wav", [] (auto& f) { writeFloatIrWith (f, -1.0e7f); }, "Could not read impulse" },
            { "a FLAC file cut after 60 bytes", "cut.flac", [] (auto& f) { writeCutShort (f, [] (size_t) { return size_t { 60 }; }); }, "Could not read impulse" },
            { "a FLAC file cut in half", "half.flac", [] (auto& f) { writeCutShort (f, [] (size_t n) { return n / 2; }); }, "Could not read impulse" },
            { "an Ogg file cut in its first page of audio", "cut.ogg", [] (auto& f) {
                  audio_files::write (f, audio_files::tones (2, 96000), rate);
                  juce::MemoryBlock bytes;
                  ASSERT_TRUE (f.loadFileAsData (bytes));
                  ASSERT_TRUE (f.replaceWithData (bytes.getData(), firstAudioPageOf (bytes) + 100)); }, "Could not read impulse" },
            { "a FLAC file with a byte flipped halfway", "flipped.flac", [] (auto& f) {
                  const auto bytes = withAByteFlippedHalfway (encoded (".flac", 24000));
                  ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize())); }, "Could not read impulse" },
            { "a FLAC file with 64 bytes zeroed halfway", "zeroed.flac", [] (auto& f) {
                  auto bytes = encoded (".flac", 24000);
                  std::memset (static_cast<char*> (bytes.getData()) + bytes.getSize() / 2, 0, 64);
                  ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize())); }, "Could not read impulse" },
            { "an Ogg file with a page of audio left out", "hole.ogg", [] (auto& f) {
                  const auto bytes = withTheMiddlePageLeftOut (encoded (".ogg", 96000));
                  ASSERT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize())); }, "Could not read impulse" },
            { "a FIFO", "fifo.wav", [] (auto& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, "Unsupported audio file" },
            { "a link to /dev/zero", "zero.wav", [] (auto& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); }, "Unsupported audio file" },
        };

        return files;
    }
} // namespace

TEST (HostileIrFiles, AreRefusedWithTheLoadersMessageAndTheSlotPlaysOn)
{
    const TempFolder folder;
    const auto good = folder.get().getChildFile ("good.wav");
    audio_files::write (good, harness::decayingIr (3000, 2, 8), rate, 24);

    for (const auto& h : hostileFiles())
    {
        const auto file = folder.get().getChildFile (h.name);
        h.make (file);

        // First in a child of its own: a reader that blocks, never ends or
        // crashes must fail this case, not the whole run.
        const auto outcome = child_process::run ([&]
        {
            juce::AudioFormatManager formats;
            formats.registerBasicFormats();
            IrFileContents contents;
            juce::String error;
            return ! readIrFile (formats, file, contents, error) && error == h.message;
        });

        EXPECT_TRUE (outcome.passed()) << h.what << ": " << outcome;

        if (! outcome.passed())
            continue;

        HollvaneAudioProcessor processor (folder.get());
        processor.prepareToPlay (rate, 256);
        ASSERT_TRUE (processor.loadIrFile (0, good, nullptr, false));

        juce::String error;
        EXPECT_FALSE (processor.loadIrFile (0, file, &error, false)) << h.what;
        EXPECT_EQ (error, h.message) << h.what;

        const auto info = processor.getSlotInfo (0);
        EXPECT_TRUE (info.loaded) << h.what;
        EXPECT_EQ (info.fullPath, good.getFullPathName()) << h.what;

        // As a project's IR path: skipped in silence, and the output stays finite.
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        xml->setAttribute ("irB", file.getFullPathName());
        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        processor.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_FALSE (processor.getSlotInfo (1).loaded) << h.what;

        EXPECT_TRUE (harness::playsFiniteNoise (processor, 40)) << h.what;
    }
}

TEST (HostileIrFiles, CompleteCompressedFilesStillReadAsTheirSamples)
{
    // The counting of decoded frames must not refuse a whole file, however
    // its length falls on the codec's frames, nor one longer than two seconds.
    const TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const int length : { 1, 4095, 4096, 24000, 96000, 150000 })
    {
        for (const char* extension : { ".flac", ".ogg" })
        {
            const auto file = folder.get().getChildFile (juce::String ("whole ") + juce::String (length) + extension);
            const auto tones = audio_files::tones (2, length);
            audio_files::write (file, tones, rate);

            IrFileContents contents;
            juce::String error;
            ASSERT_TRUE (readIrFile (formats, file, contents, error)) << file.getFileName() << ": " << error;
            EXPECT_NEAR (contents.samples.getNumSamples(), std::min (length, 96000), 64) << file.getFileName();

            if (juce::String (extension) == ".flac")
            {
                for (int i = 0; i < contents.samples.getNumSamples(); i += 97)
                    ASSERT_NEAR (contents.samples.getSample (1, i), tones.getSample (1, i), 1.0e-4f) << file.getFileName() << " at " << i;
            }
        }
    }
}

TEST (HostileIrFiles, AFolderStepSeesOnlyRegularFiles)
{
    const TempFolder folder;
    audio_files::write (folder.get().getChildFile ("a.wav"), harness::decayingIr (500), rate);
    ASSERT_EQ (mkfifo (folder.get().getChildFile ("b.wav").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (folder.get().getChildFile ("c.wav"), true));
    audio_files::write (folder.get().getChildFile ("d.wav"), harness::decayingIr (500), rate);

    juce::StringArray names;

    for (const auto& file : impulseFilesIn (folder.get()))
        names.add (file.getFileName());

    EXPECT_EQ (names, juce::StringArray ({ "a.wav", "d.wav" }));
}

TEST (HostileIrFiles, SamplesAtTheBoundStillLoad)
{
    // 1e6 is the largest magnitude an IR sample may have, on either side.
    const TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    for (const float value : { 1.0e6f, -1.0e6f })
    {
        SCOPED_TRACE (value);
        const auto file = folder.get().getChildFile ("at the bound.wav");
        writeFloatIrWith (file, value);

        IrFileContents contents;
        juce::String error;
        ASSERT_TRUE (readIrFile (formats, file, contents, error)) << error;
        EXPECT_EQ (contents.samples.getSample (0, 700), value);

        HollvaneAudioProcessor processor (folder.get());
        processor.prepareToPlay (rate, 256);
        ASSERT_TRUE (processor.loadIrFile (0, file, &error, false)) << error;
        EXPECT_TRUE (processor.getSlotInfo (0).loaded);
        EXPECT_TRUE (harness::playsFiniteNoise (processor, 40));
    }
}

TEST (HostileIrFiles, AFlacFileWithBytesSkippedBeforeItsFirstFrameLoadsWhole)
{
    // Bytes between the metadata and the first frame cost no audio: the
    // decoder loses its sync, finds the frame and decodes every sample.
    const TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct Case { int length; size_t zeros; };
    const Case cases[] = { { 24000, 64 }, { 24000, 1 }, { 24000, 5000 }, { 150000, 64 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.zeros) + " zero bytes before the audio of " + std::to_string (c.length) + " frames");
        const auto bytes = encoded (".flac", c.length);
        const auto plain = folder.get().getChildFile ("plain.flac");
        const auto padded = folder.get().getChildFile ("padded.flac");
        ASSERT_TRUE (plain.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto paddedBytes = withZerosInserted (bytes, firstFlacFrameOf (bytes), c.zeros);
        ASSERT_TRUE (padded.replaceWithData (paddedBytes.getData(), paddedBytes.getSize()));

        IrFileContents expected, contents;
        juce::String error;
        ASSERT_TRUE (readIrFile (formats, plain, expected, error)) << error;
        ASSERT_TRUE (readIrFile (formats, padded, contents, error)) << error;
        ASSERT_EQ (contents.samples.getNumSamples(), expected.samples.getNumSamples());
        ASSERT_EQ (contents.samples.getNumChannels(), 2);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < expected.samples.getNumSamples(); ++i)
                ASSERT_EQ (contents.samples.getSample (ch, i), expected.samples.getSample (ch, i)) << ch << ", " << i;

        HollvaneAudioProcessor processor (folder.get());
        EXPECT_TRUE (processor.loadIrFile (0, padded, &error, false)) << error;
    }
}

TEST (HostileIrFiles, AFileReplacedWhileItLoadsLoadsAsOneWholeVersionOrNotAtAll)
{
    // A sync client or a finishing download swaps a file for another by
    // renaming over it. Here a whole file and a damaged one take turns
    // while it loads again and again: a load may fail, but one that
    // succeeds gives the whole file's samples, never the damaged one's with
    // silence where its audio is missing, nor the start of the whole one
    // cut where the damaged one, shorter, ends.
    struct Case
    {
        const char* what;
        juce::String extension;
        std::function<juce::MemoryBlock (const juce::MemoryBlock&)> damage;
    };

    const Case cases[] = {
        { "FLAC cut in half", ".flac", [] (const juce::MemoryBlock& whole) { return juce::MemoryBlock (whole.getData(), whole.getSize() / 2); } },
        { "Ogg with a page of audio left out", ".ogg", withTheMiddlePageLeftOut },
    };

    constexpr int loads = 300;
    constexpr auto longest = std::chrono::seconds (60);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const TempFolder folder;
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();

        const auto whole = encoded (c.extension, 48000);
        const auto damaged = c.damage (whole);
        const auto target = folder.get().getChildFile ("cab" + c.extension);
        const auto incoming = folder.get().getChildFile ("incoming.part");

        IrFileContents expected;
        juce::String error;
        ASSERT_TRUE (target.replaceWithData (damaged.getData(), damaged.getSize()));
        ASSERT_FALSE (readIrFile (formats, target, expected, error)) << "the damaged version alone is refused";
        ASSERT_TRUE (target.replaceWithData (whole.getData(), whole.getSize()));
        ASSERT_TRUE (readIrFile (formats, target, expected, error)) << error;

        std::atomic<bool> stop { false };
        std::thread swapper ([&]
        {
            for (int turn = 0; ! stop.load(); ++turn)
            {
                const auto& version = turn % 2 == 0 ? damaged : whole;

                if (! incoming.replaceWithData (version.getData(), version.getSize()))
                    continue;

                std::rename (incoming.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8());
            }
        });

        int succeeded = 0, mixed = 0;
        const auto started = std::chrono::steady_clock::now();

        for (int load = 0; load < loads && std::chrono::steady_clock::now() - started < longest; ++load)
        {
            IrFileContents contents;

            if (! readIrFile (formats, target, contents, error))
                continue;

            ++succeeded;
            bool same = contents.samples.getNumChannels() == expected.samples.getNumChannels()
                     && contents.samples.getNumSamples() == expected.samples.getNumSamples();

            for (int ch = 0; same && ch < expected.samples.getNumChannels(); ++ch)
                same = std::equal (expected.samples.getReadPointer (ch), expected.samples.getReadPointer (ch) + expected.samples.getNumSamples(),
                                   contents.samples.getReadPointer (ch));

            mixed += same ? 0 : 1;
        }

        stop = true;
        swapper.join();

        EXPECT_EQ (mixed, 0) << "of " << succeeded << " loads that succeeded";
        EXPECT_GT (succeeded, 0) << "no load succeeded, so nothing was shown";
    }
}
