// Mutated IR files and state blobs through the doors they come in by: no
// crash, no hang, bounded allocations. Run by the normal suite and again in
// an AddressSanitizer build (scripts/test).

#include "engine/IrFiles.h"
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{
    /** Mutations that matter for a parser: flipped bits (mostly in the
        header), truncation, and size or rate fields set to extremes. */
    class Mutator
    {
    public:
        // A fixed seed makes each test's sequence of mutants repeat from run to run, so a failing
        // round number points at one reproducible input.
        explicit Mutator (juce::int64 seed) : random (seed) {}

        // headerBytes bounds where bit flips and extreme values land. The IR tests pass 64 and the
        // state-blob test passes 16.
        juce::MemoryBlock mutate (const juce::MemoryBlock& seedBytes, int headerBytes)
        {
            juce::MemoryBlock bytes (seedBytes);
            auto* data = static_cast<juce::uint8*> (bytes.getData());
            const int size = (int) bytes.getSize();

            switch (random.nextInt (4))
            {
                case 0: // bit flips, three in four in the header
                    for (int i = 0, flips = 1 + random.nextInt (8); i < flips; ++i)
                    {
                        // nextInt (4) != 0 holds three times in four. The position is then drawn
                        // within the first min (headerBytes, size) bytes.
                        const int at = random.nextInt (4) != 0 ? random.nextInt (std::min (headerBytes, size)) : random.nextInt (size);
                        data[at] ^= (juce::uint8) (1 << random.nextInt (8));
                    }
                    break;

                case 1: // truncation
                    // The new size is drawn from 0 to size - 1, so the block always shrinks and
                    // may become empty.
                    bytes.setSize ((size_t) random.nextInt (size));
                    break;

                case 2: // an extreme 32-bit value over a header field
                {
                    // The value is copied in the machine's byte order over a 4-byte window.
                    const juce::uint32 extremes[] = { 0u, 1u, 0x7fffffffu, 0x80000000u, 0xffffffffu, 0xfffffff0u, 768000u, 3u };
                    const auto value = extremes[random.nextInt (8)];
                    // The bound keeps all four bytes inside the header. For example, with
                    // headerBytes 16 and a longer blob, at runs from 0 to 11. max keeps the bound
                    // at least 1 for very short blocks.
                    const int at = random.nextInt (std::max (1, std::min (headerBytes, size) - 4));
                    std::memcpy (data + at, &value, 4);
                    break;
                }

                default: // a stretch of random bytes
                {
                    const int at = random.nextInt (size);
                    // The run is 1 to 32 bytes long and is cut off at the end of the block.
                    const int length = std::min (size - at, 1 + random.nextInt (32));

                    for (int i = 0; i < length; ++i)
                        data[at + i] = (juce::uint8) random.nextInt (256);
                    break;
                }
            }

            return bytes;
        }

        juce::Random random;
    };

    juce::MemoryBlock fileBytes (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }
} // namespace

TEST (MutationFuzz, MutatedIrFilesAreReadSafelyAndBounded)
{
    const TempFolder folder;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    struct SeedFile { const char* name; int channels; int length; int bits; };
    // Seeds cover WAV at 16, 24 and 32 bits, AIFF, FLAC and Ogg, in both mono and stereo.
    const SeedFile seeds[] = {
        { "seed16.wav", 1, 300, 16 }, { "seed24.wav", 2, 200, 24 }, { "seed32.wav", 2, 150, 32 },
        { "seed.aiff", 1, 300, 16 }, { "seed.flac", 2, 400, 16 }, { "seed.ogg", 1, 2000, 16 },
    };

    std::vector<std::pair<juce::String, juce::MemoryBlock>> seedBytes;

    for (const auto& s : seeds)
    {
        const auto file = folder.get().getChildFile (s.name);
        audio_files::write (file, audio_files::tones (s.channels, s.length), 48000.0, s.bits);
        seedBytes.emplace_back (file.getFileExtension(), fileBytes (file));
    }

    Mutator mutator (20261213);
    int loaded = 0;

    for (int round = 0; round < 3000; ++round)
    {
        // Rounds cycle through the six seeds, so each one yields 500 mutants.
        const auto& [extension, original] = seedBytes[(size_t) round % seedBytes.size()];
        const auto bytes = mutator.mutate (original, 64);
        // One file name is reused each round, keeping the seed's extension.
        const auto file = folder.get().getChildFile ("mutant" + extension);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        IrFileContents contents;
        juce::String error;

        if (readIrFile (formats, file, contents, error))
        {
            ++loaded;
            // Whatever a mutated header claims, an accepted file must stay within the frame and
            // channel bounds.
            ASSERT_LE (contents.samples.getNumSamples(), (int) maxIrFrames) << "round " << round;
            ASSERT_LE (contents.samples.getNumChannels(), 2) << "round " << round;
        }
        else
        {
            // A mutant truncated to nothing is no file at all: JUCE deletes a
            // file it is asked to fill with no bytes.
            ASSERT_TRUE (error == "Unsupported audio file" || error == "Could not read impulse"
                         || (error == "File not found" && bytes.isEmpty())) << error;
        }
    }

    // Checks that the mutations leave the success branch exercised and do not destroy every file.
    EXPECT_GT (loaded, 100) << "the mutations should leave many files readable";
}

TEST (MutationFuzz, MutatedIrFilesGoThroughTheSlotsSafely)
{
    const TempFolder folder, common;
    HollvaneAudioProcessor processor (common.get());
    processor.prepareToPlay (44100.0, 128);

    const auto seedFile = folder.get().getChildFile ("seed.wav");
    audio_files::write (seedFile, audio_files::tones (2, 256), 44100.0, 24);
    const auto original = fileBytes (seedFile);
    Mutator mutator (7);

    for (int round = 0; round < 200; ++round)
    {
        const auto bytes = mutator.mutate (original, 64);
        const auto file = folder.get().getChildFile ("mutant.wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        juce::String error;

        // Alternates between slots 0 and 1 and passes true for the last argument every third
        // round.
        if (processor.loadIrFile (round % 2, file, &error, round % 3 == 0))
        {
            const auto info = processor.getSlotInfo (round % 2);
            // A loaded slot reports 220 waveform points whatever the file's length.
            ASSERT_EQ (info.waveform.size(), 220u);
        }
    }

    juce::AudioBuffer<float> audio (2, 128);
    audio.clear();
    juce::MidiBuffer midi;
    // processBlock runs while holding the processor's callback lock. After 200 loads of mutants,
    // silent input must still give finite output.
    const juce::ScopedLock sl (processor.getCallbackLock());
    processor.processBlock (audio, midi);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 128; ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (c, i)));
}

TEST (MutationFuzz, MutatedStateBlobsAreIgnoredOrAppliedSafely)
{
    const TempFolder folder, common;
    const auto irFile = folder.get().getChildFile ("cab.wav");
    audio_files::write (irFile, audio_files::tones (1, 500), 44100.0);

    HollvaneAudioProcessor source (common.get());
    source.loadIrFile (0, irFile, nullptr, false);

    juce::MemoryBlock seedBlob;
    {
        juce::MemoryBlock plain;
        source.getStateInformation (plain);
        auto xml = juce::AudioProcessor::getXmlFromBinary (plain.getData(), (int) plain.getSize());
        ASSERT_NE (xml, nullptr);

        // 192 values, the count the loop below checks for whenever a profile survives.
        juce::StringArray profile;
        for (int i = 0; i < 192; ++i)
            profile.add (juce::String (-0.5f * (float) i, 5));

        xml->setAttribute ("postProfile", profile.joinIntoString (","));
        // Sets irB to a relative path.
        xml->setAttribute ("irB", "relative/path.wav");
        juce::AudioProcessor::copyXmlToBinary (*xml, seedBlob);
    }

    HollvaneAudioProcessor target (common.get());
    Mutator mutator (99);

    for (int round = 0; round < 3000; ++round)
    {
        // With 16 bytes, mutations reach the 8-byte binary XML header and the start of the XML
        // text behind it.
        const auto bytes = mutator.mutate (seedBlob, 16);
        target.setStateInformation (bytes.getData(), (int) bytes.getSize());

        juce::MemoryBlock saved;
        target.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr) << "round " << round;
        const auto profile = xml->getStringAttribute ("postProfile");
        // A mutated blob is either ignored or applied. Either way the saved state must still read
        // back, and its profile is either absent or holds all 192 values, never part of them.
        ASSERT_TRUE (profile.isEmpty() || juce::StringArray::fromTokens (profile, ",", "").size() == 192) << "round " << round;
    }

    juce::MemoryBlock after;
    target.getStateInformation (after);
    // The processor's state must still read back after all 3000 mutated blobs.
    EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (after.getData(), (int) after.getSize()), nullptr);
}
