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

#include <functional>
#include <limits>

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

    /** Where an Ogg stream's first page of audio begins: after the pages
        of its headers, the first page with a granule position. */
    size_t firstAudioPageOf (const juce::MemoryBlock& ogg)
    {
        const auto* bytes = static_cast<const juce::uint8*> (ogg.getData());

        for (size_t page = 0; page + 27 <= ogg.getSize();)
        {
            if (juce::ByteOrder::littleEndianInt64 (bytes + page + 6) != 0)
                return page;

            const size_t segments = bytes[page + 26];
            size_t length = 27 + segments;

            for (size_t s = 0; s < segments; ++s)
                length += bytes[page + 27 + s];

            page += length;
        }

        return ogg.getSize();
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
            { "a FLAC file cut after 60 bytes", "cut.flac", [] (auto& f) { writeCutShort (f, [] (size_t) { return size_t { 60 }; }); }, "Could not read impulse" },
            { "a FLAC file cut in half", "half.flac", [] (auto& f) { writeCutShort (f, [] (size_t n) { return n / 2; }); }, "Could not read impulse" },
            { "an Ogg file cut in its first page of audio", "cut.ogg", [] (auto& f) {
                  audio_files::write (f, audio_files::tones (2, 96000), rate);
                  juce::MemoryBlock bytes;
                  ASSERT_TRUE (f.loadFileAsData (bytes));
                  ASSERT_TRUE (f.replaceWithData (bytes.getData(), firstAudioPageOf (bytes) + 100)); }, "Could not read impulse" },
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
