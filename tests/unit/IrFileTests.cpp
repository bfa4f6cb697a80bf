/*
 * Checks how impulse files are read into slots and what a load, a failed load or a clear leaves
 * behind: the supported formats, the two-second and two-channel limits, error texts, WAV headers
 * that claim more than the file holds, the cap on bytes read, reads from memory, empty and silent
 * files across a new prepareToPlay, the waveform bins, file names from paths, slot-bank alignment
 * and the browse folder. The helpers build WAV bytes by hand so that header and contents can
 * disagree. The fixture gives each test one temporary folder for its files and a second one as the
 * processor's common data folder, plus a format manager so that readIrFile can be called directly.
 * Most tests write files first, then call loadIrFile or readIrFile and compare slot info, saved
 * state or audio.
 */
#include "engine/IrFiles.h"
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{
    /** A RIFF/WAVE file built by hand, so that its header can claim what the
        bytes do not hold. */
    juce::MemoryBlock craftedWav (juce::uint32 sampleRate, juce::uint16 channels, juce::uint16 bits,
                                  juce::uint32 claimedDataBytes, int actualDataBytes)
    {
        juce::MemoryOutputStream out;
        const auto blockAlign = (juce::uint16) (channels * bits / 8);

        out.write ("RIFF", 4);
        // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt
        // chunk and 8 for the data chunk header, which is 36, plus the claimed data bytes, so both
        // size fields agree with each other even when the bytes are missing.
        out.writeInt ((int) (36 + claimedDataBytes));
        out.write ("WAVEfmt ", 8);
        // A 16-byte fmt chunk with format code 1, plain integer PCM, so only the rate, the shape
        // and the data claim are unusual.
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort ((short) channels);
        out.writeInt ((int) sampleRate);
        out.writeInt ((int) (sampleRate * blockAlign));
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bits);
        out.write ("data", 4);
        out.writeInt ((int) claimedDataBytes);

        // A fixed seed makes every run write the same sample bytes.
        juce::Random random (1);

        // The file ends after actualDataBytes, however many the data chunk claimed.
        for (int i = 0; i < actualDataBytes; ++i)
            out.writeByte ((char) random.nextInt (256));

        return out.getMemoryBlock();
    }

    /** A 16-bit stereo 48 kHz RIFF/WAVE file whose samples follow a "JUNK"
        chunk of junkBytes (none when 0), holding frames of a pattern that never repeats
        within two seconds. */
    juce::MemoryBlock wavAfterJunk (juce::uint32 junkBytes, juce::uint32 frames)
    {
        // A 16-bit stereo frame is 4 bytes.
        const juce::uint32 dataBytes = frames * 4;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        // With no junk and 96000 frames this is 4 + 24 + 8 + 384000 = 384036; a JUNK chunk adds
        // its 8-byte header and its contents.
        out.writeInt ((int) (4 + 24 + (junkBytes > 0 ? 8 + junkBytes : 0) + 8 + dataBytes));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (1);
        out.writeShort (2);
        out.writeInt (48000);
        out.writeInt (48000 * 4);
        out.writeShort (4);
        out.writeShort (16);

        // JUCE's reader stops at an empty chunk it does not know.
        if (junkBytes > 0)
        {
            // The JUNK chunk moves the start of the samples back by 8 + junkBytes bytes, which is
            // how a case puts its two seconds beyond the bytes that are read.
            out.write ("JUNK", 4);
            out.writeInt ((int) junkBytes);
            out.writeRepeatedByte (0, junkBytes);
        }

        out.write ("data", 4);
        out.writeInt ((int) dataBytes);

        // The unsigned value (i * 7919) % 60000 - 30000 wraps, and the cast to short brings it
        // back into -30000 to 29999; for i = 1 it is -22081.
        for (juce::uint32 i = 0; i < 2 * frames; ++i)
            out.writeShort ((short) ((i * 7919u) % 60000u - 30000u));

        return out.getMemoryBlock();
    }

    class IrFileTest : public testing::Test
    {
    protected:
        juce::File fileNamed (const juce::String& name) const { return folder.get().getChildFile (name); }

        juce::File writeTones (const juce::String& name, int channels, int length, double rate = 48000.0)
        {
            const auto file = fileNamed (name);
            audio_files::write (file, audio_files::tones (channels, length, rate), rate);
            return file;
        }

        // These are declared before processor, and members are built in declaration order, so the
        // common data folder exists when the processor is constructed with it.
        TempFolder folder, commonData;
        HollvaneAudioProcessor processor { commonData.get() };
        juce::AudioFormatManager formats;

        // readIrFile needs the basic formats registered in this manager to open any file.
        void SetUp() override { formats.registerBasicFormats(); }
    };

    /** An attribute of the state the processor saves. */
    juce::String savedAttribute (HollvaneAudioProcessor& p, const char* name)
    {
        // The state goes through getStateInformation and is parsed back as XML; when parsing fails
        // the result is "(no state)", so a check that expects an empty attribute cannot pass by
        // accident.
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        return xml != nullptr ? xml->getStringAttribute (name) : juce::String ("(no state)");
    }
} // namespace

TEST_F (IrFileTest, EveryRegisteredFormatLoads)
{
    // Each name is written through its extension's format, so every case also checks that the
    // extension picks the reader.
    const juce::String names[] = { "cab.wav", "cab.aiff", "cab.aif", "cab.flac", "cab.ogg" };

    for (const auto& name : names)
    {
        const auto file = writeTones (name, 2, 4800);
        juce::String error;
        ASSERT_TRUE (processor.loadIrFile (0, file, &error, false)) << name << ": " << error;
        EXPECT_EQ (processor.getSlotInfo (0).fullPath, file.getFullPathName()) << name;

        IrFileContents contents;
        ASSERT_TRUE (readIrFile (formats, file, contents, error)) << name;
        EXPECT_EQ (contents.samples.getNumChannels(), 2) << name;
        // A margin of 64 frames and a level margin of 0.02 leave room for encoders, the lossy Ogg
        // one among them, that do not return the exact samples.
        EXPECT_NEAR (contents.samples.getNumSamples(), 4800, 64) << name;
        EXPECT_EQ (contents.sampleRate, 48000.0) << name;
        EXPECT_NEAR (contents.samples.getMagnitude (0, 0, 4000), 0.5f, 0.02f) << name;
    }
}

TEST_F (IrFileTest, ReadsTheFirstTwoSecondsOfAtMostTwoChannels)
{
    struct Case { const char* name; int channels; int length; double rate; int expectedChannels; int expectedLength; };
    // Two seconds cap the length at the file's own rate: 480000 frames at 48 kHz give 96000,
    // 300000 at 96 kHz give 192000; six channels give the first two, and short files keep their
    // length.
    const Case cases[] = {
        { "long stereo.wav", 2, 480000, 48000.0, 2, 96000 },
        { "six channels.wav", 6, 1000, 44100.0, 2, 1000 },
        { "mono.wav", 1, 700, 44100.0, 1, 700 },
        { "short at 96k.wav", 2, 300000, 96000.0, 2, 192000 },
    };

    for (const auto& c : cases)
    {
        const auto file = writeTones (c.name, c.channels, c.length, c.rate);
        IrFileContents contents;
        juce::String error;
        ASSERT_TRUE (readIrFile (formats, file, contents, error)) << c.name;
        EXPECT_EQ (contents.samples.getNumChannels(), c.expectedChannels) << c.name;
        EXPECT_EQ (contents.samples.getNumSamples(), c.expectedLength) << c.name;
    }
}

// The good file is loaded with the last argument false and every failing load passes true; the
// saved "irAAbsolute" staying "0" shows that a failed load stores nothing of it.
TEST_F (IrFileTest, FailedLoadsSayWhyAndLeaveTheSlotAsItWas)
{
    const auto good = writeTones ("good.wav", 1, 2000);
    ASSERT_TRUE (processor.loadIrFile (0, good, nullptr, false));
    const auto before = processor.getSlotInfo (0);

    const auto textFile = fileNamed ("notes.wav");
    textFile.replaceWithText ("these are not samples");
    const auto unknownKind = fileNamed ("cab.xyz");
    good.copyFileTo (unknownKind);
    const auto folderNamedWav = fileNamed ("folder.wav");
    folderNamedWav.createDirectory();

    // The formats Windows reads through its own decoder have no reader here:
    // an MP3 frame after an ID3 tag, and the ASF header object that opens
    // .wma, .wmv and .asf files.
    const auto withBytes = [this] (const char* name, std::initializer_list<int> bytes)
    {
        // Repeating the signature 64 times gives a file that opens with it and has enough bytes to
        // be probed.
        juce::MemoryBlock data;

        for (int i = 0; i < 64; ++i)
            for (const int b : bytes)
            {
                const auto byte = (char) b;
                data.append (&byte, 1);
            }

        const auto file = fileNamed (name);
        file.replaceWithData (data.getData(), data.getSize());
        return file;
    };
    const std::initializer_list<int> mp3 { 'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0xff, 0xfb, 0x90, 0x64 };
    const std::initializer_list<int> asf { 0x30, 0x26, 0xb2, 0x75, 0x8e, 0x66, 0xcf, 0x11,
                                           0xa6, 0xd9, 0x00, 0xaa, 0x00, 0x62, 0xce, 0x6c };

    struct Case { const char* name; juce::File file; const char* message; };
    // A folder and an empty File are refused with the same text as a path that does not exist.
    const Case cases[] = {
        { "missing file", fileNamed ("gone.wav"), "File not found" },
        { "a folder", folderNamedWav, "File not found" },
        { "no path", juce::File(), "File not found" },
        { "text named .wav", textFile, "Unsupported audio file" },
        { "unknown extension", unknownKind, "Unsupported audio file" },
        { "MP3", withBytes ("cab.mp3", mp3), "Unsupported audio file" },
        { "Windows Media audio", withBytes ("cab.wma", asf), "Unsupported audio file" },
        { "Windows Media video", withBytes ("cab.wmv", asf), "Unsupported audio file" },
        { "ASF", withBytes ("cab.asf", asf), "Unsupported audio file" },
    };

    for (const auto& c : cases)
    {
        juce::String error;
        EXPECT_FALSE (processor.loadIrFile (0, c.file, &error, true)) << c.name;
        EXPECT_EQ (error, c.message) << c.name;
        // A second call without an error pointer covers the path where no text can be written.
        EXPECT_FALSE (processor.loadIrFile (0, c.file, nullptr, true)) << c.name << " without an error text";

        const auto after = processor.getSlotInfo (0);
        EXPECT_TRUE (after.loaded) << c.name;
        EXPECT_EQ (after.fullPath, before.fullPath) << c.name;
        EXPECT_EQ (after.waveform, before.waveform) << c.name;
        EXPECT_EQ (savedAttribute (processor, "irAAbsolute"), "0") << c.name;
    }
}

TEST_F (IrFileTest, HeadersThatClaimMoreThanTheFileHoldsAreBounded)
{
    struct Case { const char* name; juce::uint32 rate; juce::uint16 channels; juce::uint16 bits;
                  juce::uint32 claimed; int actual; int expectedFrames; };
    // With a 44-byte header, 4000 data bytes make 4044 bytes, or at most 1011 four-byte frames; at
    // 1 Hz two seconds are only 2 frames; 1000 data bytes hold 333 whole 3-byte frames. Each count
    // is an upper bound, not an exact length.
    const Case cases[] = {
        // The bound is the whole file's size over the frame size.
        { "data chunk claims 4 GB",    48000,       2, 16, 0xfffffff0u, 4000, 1011 },
        { "rate of 1 Hz",              1,           1, 16, 2000,        2000, 2 },
        { "rate of 4 GHz",             4000000000u, 1, 16, 0x7ffffff0u, 6000, 3022 },
        { "huge rate, huge claim",     3000000000u, 2, 32, 0xfffffff0u, 100,  18 },
        { "no data at all",            44100,       1, 24, 0,           0,    0 },
        { "odd byte count",            44100,       1, 24, 1000,        1000, 333 },
    };

    for (const auto& c : cases)
    {
        const auto file = fileNamed (juce::String (c.name) + ".wav");
        const auto bytes = craftedWav (c.rate, c.channels, c.bits, c.claimed, c.actual);
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

        IrFileContents contents;
        juce::String error;

        // Refusing such a file is allowed, but only with this message; a file that is read must
        // come out bounded and must load into a slot.
        if (! readIrFile (formats, file, contents, error))
        {
            EXPECT_EQ (error, "Unsupported audio file") << c.name;
            continue;
        }

        EXPECT_LE (contents.samples.getNumSamples(), c.expectedFrames) << c.name;
        // Whatever the header claims, no read returns more than maxIrFrames.
        EXPECT_LE (contents.samples.getNumSamples(), (int) maxIrFrames) << c.name;
        EXPECT_TRUE (processor.loadIrFile (0, file, nullptr, false)) << c.name;
    }
}

TEST_F (IrFileTest, OfAFileLargerThanWhatIsReadTheFirstTwoSecondsLoadOrNothing)
{
    // Only the first maxIrBytesRead of a file are read. A long recording
    // still gives its first two seconds; a file whose first two seconds
    // begin too late to lie within that is refused, not loaded with
    // silence where the samples were not read.
    const auto room = (juce::uint32) maxIrBytesRead;

    struct Case { const char* name; juce::uint32 junkBytes, frames; bool loads; };
    // The first case holds room + 400000 data bytes, but its first 96000 frames (384000 bytes) sit
    // at the start. In the second, the samples begin at 12 + 24 + 8 + (room - 200000) + 8 = room -
    // 199948, so the 384000 bytes of two seconds end 184052 bytes past the cap.
    const Case cases[] = {
        { "a long recording", 0, room / 4 + 100000, true },
        { "two seconds that end past what is read", room - 200000, 96000, false },
    };

    for (const auto& c : cases)
    {
        const auto file = fileNamed (juce::String (c.name) + ".wav");
        const auto bytes = wavAfterJunk (c.junkBytes, c.frames);
        // Without this, a file within the cap would pass without the cap ever being reached.
        ASSERT_GT ((juce::int64) bytes.getSize(), maxIrBytesRead) << c.name;
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize())) << c.name;

        IrFileContents contents;
        juce::String error;
        ASSERT_EQ (readIrFile (formats, file, contents, error), c.loads) << c.name << ": " << error;

        if (! c.loads)
        {
            EXPECT_EQ (error, "Could not read impulse") << c.name;
            continue;
        }

        // What JUCE's reader gives when it reads the file itself.
        const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> expected (2, 96000);
        ASSERT_TRUE (reader->read (&expected, 0, 96000, 0, true, true));

        ASSERT_EQ (contents.samples.getNumSamples(), 96000) << c.name;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 96000; ++i)
                ASSERT_EQ (contents.samples.getSample (ch, i), expected.getSample (ch, i)) << c.name << " at " << ch << ", " << i;
    }
}

TEST_F (IrFileTest, BytesInMemoryReadAsAFileOfTheirName)
{
    const auto file = writeTones ("cab.flac", 2, 4800);
    const auto bytes = bytesOf (file);
    // Half a FLAC stream still has the right name but cannot give the samples, which must be
    // refused with the read error rather than the format error.
    const juce::MemoryBlock firstHalf (bytes.getData(), bytes.getSize() / 2);

    IrFileContents fromFile;
    juce::String error;
    ASSERT_TRUE (readIrFile (formats, file, fromFile, error)) << error;

    struct Case { const char* name; const juce::MemoryBlock& bytes; const char* message; };
    // The name alone picks the format, without regard to case, so the same valid FLAC bytes named
    // .wav or with no extension are refused as unsupported.
    const Case cases[] = {
        { "cab.flac", bytes, "" },
        { "CAB.Flac", bytes, "" },
        { "cab.wav", bytes, "Unsupported audio file" },
        { "cab", bytes, "Unsupported audio file" },
        { "cab.flac", firstHalf, "Could not read impulse" },
    };

    for (const auto& c : cases)
    {
        IrFileContents contents;
        error.clear();
        const bool read = readIrFromMemory (formats, c.bytes, c.name, contents, error);
        // An empty expected message means the read should succeed.
        const bool shouldRead = juce::String (c.message).isEmpty();
        EXPECT_EQ (read, shouldRead) << c.name;
        EXPECT_EQ (error, c.message) << c.name;

        if (read && shouldRead)
        {
            ASSERT_EQ (contents.samples.getNumSamples(), fromFile.samples.getNumSamples()) << c.name;
            EXPECT_EQ (contents.sampleRate, fromFile.sampleRate) << c.name;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < fromFile.samples.getNumSamples(); ++i)
                    ASSERT_EQ (contents.samples.getSample (ch, i), fromFile.samples.getSample (ch, i)) << c.name;
        }
    }
}

TEST_F (IrFileTest, AnEmptyFileThatOpensIsStoredButKeepsThePlayingIr)
{
    ASSERT_TRUE (processor.loadIrFile (0, writeTones ("playing.wav", 1, 1000), nullptr, false));

    const auto empty = fileNamed ("empty.wav");
    audio_files::write (empty, juce::AudioBuffer<float> (1, 0), 44100.0);

    // The load of a file with no samples succeeds and updates the slot's path and waveform, yet
    // the checks below show the audio is left alone.
    EXPECT_TRUE (processor.loadIrFile (0, empty, nullptr, false));
    const auto info = processor.getSlotInfo (0);
    EXPECT_TRUE (info.loaded);
    EXPECT_EQ (info.fullPath, empty.getFullPathName());
    // An IR with no samples gives the full 220 bins, all zero.
    EXPECT_EQ (info.waveform, std::vector<float> (220, 0.0f));

    // The IR that played goes on playing: nothing was built from no samples.
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> block (2, 256);

    for (int b = 0; b < 4; ++b)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (block.getWritePointer (c), 0.5f, 256);

        harness::process (processor, block);
    }

    // After four blocks of constant 0.5 input, output above 0.01 shows the earlier IR still shapes
    // the sound.
    EXPECT_GT (block.getMagnitude (0, 256), 0.01f);
}

TEST_F (IrFileTest, ASlotPlaysWhatItsFileGivesAfterTheHostPreparesAgain)
{
    // A file that opens with no samples leaves the slot playing the IR it had
    // (B as lined up with A, A at the level it was loaded with); a silent
    // file plays silence; a cleared slot plays nothing. None of that changes
    // when the host prepares again, at its rate or at another: the instance
    // then sounds as a fresh one holding what the slots play.
    const auto cabA = harness::decayingIr (1500, 1, 41);

    // B starts 40 samples late, so that lining it up with A moves it.
    juce::AudioBuffer<float> cabB (2, 1240);
    cabB.clear();
    const auto burst = harness::decayingIr (1200, 2, 42);

    // Frames 0 to 39 of both channels stay zero and the burst fills frames 40 to 1239.
    for (int c = 0; c < 2; ++c)
        cabB.copyFrom (c, 40, burst, c, 0, 1200);

    const auto empty = fileNamed ("empty.wav");
    audio_files::write (empty, juce::AudioBuffer<float> (1, 0), 44100.0);

    juce::AudioBuffer<float> silence (1, 1000);
    silence.clear();
    const auto silent = fileNamed ("silent.wav");
    audio_files::write (silent, silence, 48000.0);

    enum class Change { emptyFile, silentFile, cleared };

    struct Case
    {
        const char* name;
        int slot;
        Change change;
        double preparedAgainAt; // 0: not prepared again
    };

    const Case cases[] = {
        { "A empty, prepared again at a new rate", 0, Change::emptyFile, 44100.0 },
        { "A empty, prepared again at its rate", 0, Change::emptyFile, 48000.0 },
        { "A empty, not prepared again", 0, Change::emptyFile, 0.0 },
        { "A silent, prepared again at a new rate", 0, Change::silentFile, 44100.0 },
        { "A cleared, prepared again at a new rate", 0, Change::cleared, 44100.0 },
        { "B empty, prepared again at a new rate", 1, Change::emptyFile, 44100.0 },
        { "B empty, prepared again at its rate", 1, Change::emptyFile, 48000.0 },
        { "B empty, not prepared again", 1, Change::emptyFile, 0.0 },
        { "B silent, prepared again at a new rate", 1, Change::silentFile, 44100.0 },
    };

    constexpr int blockSize = 256, heardBlocks = 12;

    // What comes out for the same noise once the processor has gone quiet.
    const auto listen = [&] (HollvaneAudioProcessor& p, double rate)
    {
        // Settling first lets each processor go quiet, so earlier input leaves no tail in what is
        // compared.
        harness::settle (p, 0.25, blockSize, rate);
        juce::AudioBuffer<float> out (2, blockSize * heardBlocks), block (2, blockSize);
        // The same seed in every call feeds the played and the fresh processor the very same
        // noise.
        juce::Random random (9);

        for (int b = 0; b < heardBlocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (c, i, random.nextFloat() - 0.5f);

            harness::process (p, block);

            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, b * blockSize, block, c, 0, blockSize);
        }

        return out;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        HollvaneAudioProcessor played { commonData.get() };
        played.prepareToPlay (48000.0, blockSize);
        // Slot A is loaded with the last argument true here and again in the fresh instance, so
        // both set up A the same way.
        harness::loadImpulse (played, 0, cabA, 48000.0, true);

        if (c.slot == 1)
            harness::loadImpulse (played, 1, cabB, 48000.0);

        // Finite output before and after the change shows neither the load nor the clear puts NaN
        // or infinity into the signal.
        ASSERT_TRUE (harness::playsFiniteNoise (played, 8, blockSize));

        if (c.change == Change::cleared)
            played.clearSlot (c.slot);
        else
            ASSERT_TRUE (played.loadIrFile (c.slot, c.change == Change::silentFile ? silent : empty, nullptr, false));

        ASSERT_TRUE (harness::playsFiniteNoise (played, 4, blockSize));

        const double rate = c.preparedAgainAt > 0.0 ? c.preparedAgainAt : 48000.0;

        if (c.preparedAgainAt > 0.0)
            played.prepareToPlay (rate, blockSize);

        // What the slots play now: the changed slot's IR stays unless the
        // file was silent (silence) or the slot was cleared (nothing).
        HollvaneAudioProcessor fresh { commonData.get() };

        // The fresh instance loads every slot up to the changed one: A always gets cabA and B gets
        // cabB, the changed slot gets the silent file when that was the change, and is left empty
        // when it was cleared; an empty file leaves its earlier IR.
        for (int slot = 0; slot <= c.slot; ++slot)
        {
            if (slot == c.slot && c.change == Change::silentFile)
                ASSERT_TRUE (fresh.loadIrFile (slot, silent, nullptr, false));
            else if (slot != c.slot || c.change != Change::cleared)
                harness::loadImpulse (fresh, slot, slot == 0 ? cabA : cabB, 48000.0, slot == 0);
        }

        fresh.prepareToPlay (rate, blockSize);

        const auto heard = listen (played, rate);
        const auto expected = listen (fresh, rate);

        // Only slot A made silent may give an inaudible reference; every other case must be heard,
        // so that matching silence proves nothing.
        if (c.slot == 1 || c.change != Change::silentFile)
        {
            ASSERT_GT (expected.getMagnitude (0, expected.getNumSamples()), 0.01f) << "an IR that can be heard";
        }

        float largestDifference = 0.0f;

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < heard.getNumSamples(); ++i)
                largestDifference = std::max (largestDifference, std::abs (heard.getSample (ch, i) - expected.getSample (ch, i)));

        // A difference of at most 1e-5 on every sample counts as the same sound.
        EXPECT_LE (largestDifference, 1.0e-5f);
    }
}

TEST (Waveform, PeaksPerBinScaledToTheLargest)
{
    juce::AudioBuffer<float> ir (2, 100);
    ir.clear();
    ir.setSample (0, 10, 0.25f);
    ir.setSample (1, 50, -0.5f);
    ir.setSample (0, 99, 0.1f);

    const auto w = makeWaveform (ir);
    ASSERT_EQ (w.size(), 220u);
    // The bins are scaled so that the largest peak, 0.5 from sample 50, becomes 1.
    EXPECT_EQ (*std::max_element (w.begin(), w.end()), 1.0f);

    // With fewer samples than bins, neighbouring bins share samples: sample 50
    // of 100 falls in bins 110 and 111 (floor (i * 100 / 220) = 50).
    EXPECT_EQ (w[110], 1.0f);
    EXPECT_EQ (w[111], 1.0f);
    // Bin 22 takes sample floor (22 * 100 / 220) = 10, whose 0.25 over the largest 0.5 gives 0.5.
    EXPECT_EQ (w[22], 0.5f);
    // Bin 219 takes sample floor (219 * 100 / 220) = 99, whose 0.1 over 0.5 gives 0.2.
    EXPECT_NEAR (w[219], 0.2f, 1.0e-6f);

    juce::AudioBuffer<float> silent (1, 5000);
    silent.clear();
    // All-zero and empty buffers still give 220 bins, all zero.
    EXPECT_EQ (makeWaveform (silent), std::vector<float> (220, 0.0f));
    EXPECT_EQ (makeWaveform (juce::AudioBuffer<float>()), std::vector<float> (220, 0.0f));
}

TEST (FileNames, TheTextAfterTheLastSeparatorOfEitherKind)
{
    // Both slash kinds split, even when mixed in one path; an empty path or one ending in a
    // separator gives an empty name.
    const std::pair<const char*, const char*> cases[] = {
        { "/home/user/IRs/cab 1.wav", "cab 1.wav" },
        { "C:\\IRs\\V30\\cab.wav", "cab.wav" },
        { "D:/mixed\\style/cab.aif", "cab.aif" },
        { "cab.wav", "cab.wav" },
        { "", "" },
        { "/folder/", "" },
    };

    for (const auto& [path, name] : cases)
        EXPECT_EQ (fileNameOfPath (path), juce::String (name)) << path;
}

TEST (SlotBankLoads, LoadingARebuildsAnAlignedBAndLoadingBLeavesAAlone)
{
    harness::SlotBankRig rig;
    auto& slots = rig.slots;
    slots.prepare ({ 48000.0, 256, 2 });

    // With no A loaded, B is built on its own and cannot be lined up with anything.
    rig.load (Slot::B, harness::decayingIr (3000, 1, 1), 48000.0);
    EXPECT_FALSE (slots.playing (Slot::B).alignedToA.load()) << "nothing to align to yet";
    EXPECT_FALSE (slots.getSlotInfo (Slot::A).loaded) << "loading B alone builds B alone";

    // Loading A builds B again, this time lined up with the new A.
    rig.load (Slot::A, harness::decayingIr (2000, 1, 2), 48000.0);
    EXPECT_TRUE (slots.playing (Slot::B).alignedToA.load()) << "B rebuilt against the new A";

    // Marking A with 123 lets the next check show that loading B did not build A again.
    slots.playing (Slot::A).gainTarget = 123.0f;
    rig.load (Slot::B, harness::decayingIr (2500, 2, 3), 48000.0);
    EXPECT_EQ (slots.playing (Slot::A).gainTarget.load(), 123.0f) << "A not rebuilt";
}

TEST_F (IrFileTest, ClearingEmptiesTheSlotsInfo)
{
    // The load passes true and the clear must still leave the saved flag at "0" and the saved name
    // empty.
    ASSERT_TRUE (processor.loadIrFile (0, writeTones ("a.wav", 1, 2000), nullptr, true));
    processor.clearSlot (0);

    const auto info = processor.getSlotInfo (0);
    EXPECT_FALSE (info.loaded);
    EXPECT_TRUE (info.fileName.isEmpty());
    EXPECT_TRUE (info.fullPath.isEmpty());
    EXPECT_TRUE (info.waveform.empty());
    EXPECT_EQ (savedAttribute (processor, "irAAbsolute"), "0");
    EXPECT_EQ (savedAttribute (processor, "irA"), "");
}

TEST_F (IrFileTest, BrowseFolderFallsBackToTheFactoryPackThenToNothing)
{
    // The factory pack lives under the common data folder; it does not exist until created further
    // down.
    const auto pack = commonData.get().getChildFile ("Ondrel/Hollvane/IRs/mirel tint 2025");
    const auto mine = folder.get().getChildFile ("my IRs");
    ASSERT_TRUE (mine.createDirectory());

    EXPECT_EQ (processor.getIrBrowseFolder (0), juce::File()) << "neither exists";

    processor.setLastIrFolder (0, mine);
    EXPECT_EQ (processor.getIrBrowseFolder (0), mine);
    EXPECT_EQ (processor.getIrBrowseFolder (1), juce::File()) << "slots remember their own";

    // Setting a folder that does not exist keeps the one remembered before.
    processor.setLastIrFolder (0, folder.get().getChildFile ("never made"));
    EXPECT_EQ (processor.getIrBrowseFolder (0), mine) << "a missing folder is ignored";

    ASSERT_TRUE (pack.createDirectory());
    ASSERT_TRUE (mine.deleteRecursively());
    // Once the remembered folder is gone, browsing falls back to the factory pack.
    EXPECT_EQ (processor.getIrBrowseFolder (0), pack) << "remembered folder deleted";

    ASSERT_TRUE (processor.loadIrFile (1, writeTones ("b.wav", 1, 500), nullptr, false));
    // A successful load makes the file's own folder that slot's browse folder.
    EXPECT_EQ (processor.getIrBrowseFolder (1), folder.get()) << "a load remembers the file's folder";
}
