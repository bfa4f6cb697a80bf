/*
 * Tests EXPORT IR at two levels. First, the free rules for render length, trim range and file
 * naming are checked on their own. Then a fixture writes two decaying IRs to a temporary folder,
 * loads them into a processor and calls exportIr. It reads the resulting WAV back and compares it
 * sample by sample against an IR scaled by the expected gains. Other cases check the file format,
 * error messages, files left after failed or size-limited writes, replacement of a symbolic link,
 * which parameters reach the render, and that exporting leaves the live processor's state and
 * output unchanged.
 */
#include "engine/Parameters.h"
#include "engine/ExportIr.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "engine/SlotDesign.h"
#include "support/AudioFiles.h"
#include "support/FileSizeLimit.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;
    // 2400 samples is the 50 ms tail at 48 kHz that the trim keeps after the last sample above
    // threshold. An IR that starts at sample 0 therefore exports at its own length plus 2400.
    constexpr int tailAt48k = 2400; // 50 ms

    /** The mix's -10 dB of headroom and the export's +10 dB together. */
    const float unity = 0.31622776f * std::sqrt (10.0f);

    struct WavFile
    {
        juce::AudioBuffer<float> samples;
        double sampleRate = 0.0;
        unsigned int bitsPerSample = 0;
        bool floatingPoint = false;
    };

    // A missing or unreadable file records a non-fatal failure and returns a WavFile with no
    // channels, which expectScaledIr's channel assertion then reports.
    WavFile readWav (const juce::File& file)
    {
        WavFile result;
        juce::WavAudioFormat wav;
        // release hands the stream to the reader, and the true argument lets the format delete it,
        // so the unique_ptr owns only the reader.
        const std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        if (reader == nullptr)
        {
            ADD_FAILURE() << "no WAV file: " << file.getFullPathName();
            return result;
        }

        result.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        // The two trailing true arguments fill both channels from the file's left and right
        // channels.
        reader->read (&result.samples, 0, (int) reader->lengthInSamples, 0, true, true);
        result.sampleRate = reader->sampleRate;
        result.bitsPerSample = reader->bitsPerSample;
        result.floatingPoint = reader->usesFloatingPointData;
        return result;
    }

    /** The channel holds the IR scaled, starting at offset, and silence elsewhere. */
    void expectScaledIr (const juce::AudioBuffer<float>& out, int channel, const juce::AudioBuffer<float>& ir,
                         float scale, int offset, const char* what)
    {
        ASSERT_LT (channel, out.getNumChannels()) << what;
        // The tolerance is 2e-5 of the scaled IR's peak, but never below 2e-5 absolute, so quiet
        // IRs are not held to a tighter bound than loud ones.
        const float tolerance = 2.0e-5f * std::max (1.0f, ir.getMagnitude (0, ir.getNumSamples()) * std::abs (scale));

        for (int i = 0; i < out.getNumSamples(); ++i)
        {
            const int k = i - offset;
            // Samples before the offset and after the IR's end must be zero, which covers both the
            // kept lead-in and the 50 ms tail.
            const float expected = k >= 0 && k < ir.getNumSamples() ? ir.getSample (0, k) * scale : 0.0f;
            ASSERT_NEAR (out.getSample (channel, i), expected, tolerance) << what << ", channel " << channel << ", sample " << i;
        }
    }

    // The gain designSlot computes for the IR at 48 kHz, with its third argument false. The tests
    // use it as the factor a normalised (non-absolute) load applies; absolute loads use 1.0
    // instead.
    float gainOf (const juce::AudioBuffer<float>& ir)
    {
        return designSlot (ir, rate, false).gain;
    }

    // Prepends delay zero samples, so the IR's onset moves to that index.
    juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& ir, int delay)
    {
        juce::AudioBuffer<float> result (1, ir.getNumSamples() + delay);
        result.clear();
        result.copyFrom (0, delay, ir, 0, 0, ir.getNumSamples());
        return result;
    }

    class ExportIrTest : public testing::Test
    {
    protected:
        // The loops of some tests call SetUp again, because earlier cases delete or overwrite
        // these two files.
        void SetUp() override
        {
            audio_files::write (fileA, cabA, rate, 32);
            audio_files::write (fileB, cabB, rate, 32);
        }

        juce::File writeIr (const juce::String& name, const juce::AudioBuffer<float>& ir)
        {
            const auto file = folder.get().getChildFile (name);
            audio_files::write (file, ir, rate, 32);
            return file;
        }

        /** Exports into the test folder, expecting success, and reads the file. */
        WavFile exported (HollvaneAudioProcessor& p, const juce::String& name = "out.wav")
        {
            juce::String error;
            const auto target = folder.get().getChildFile (name);
            EXPECT_TRUE (p.exportIr (target, &error)) << error;
            return readWav (exportFileFor (target));
        }

        /** What the live instance plays for a unit impulse, from a fresh start. */
        juce::AudioBuffer<float> liveImpulseResponse (HollvaneAudioProcessor& p)
        {
            p.prepareToPlay (rate, 256);
            juce::AudioBuffer<float> out (2, 4096);
            out.clear();
            out.setSample (0, 0, 1.0f);
            out.setSample (1, 0, 1.0f);

            for (int start = 0; start < out.getNumSamples(); start += 256)
            {
                juce::AudioBuffer<float> block (out.getArrayOfWritePointers(), 2, start, 256);
                harness::process (p, block);
            }

            return out;
        }

        // Members initialise in declaration order: commonData exists before processor takes its
        // folder, and folder exists before fileA and fileB name children of it.
        TempFolder folder, commonData;
        HollvaneAudioProcessor processor { commonData.get() };
        const juce::AudioBuffer<float> cabA = harness::decayingIr (1200, 1, 21);
        const juce::AudioBuffer<float> cabB = harness::decayingIr (900, 1, 34);
        const juce::File fileA = folder.get().getChildFile ("cab A.wav");
        const juce::File fileB = folder.get().getChildFile ("cab B.wav");
    };
} // namespace

//==============================================================================
TEST (ExportRules, RenderLengthIsThreeSecondsAtTheRenderRate)
{
    // Three seconds at each rate, with a floor: 100 Hz would give 300 samples, but the expected
    // length is 512.
    const std::pair<double, int> cases[] = { { 48000.0, 144000 }, { 44100.0, 132300 }, { 8000.0, 24000 }, { 100.0, 512 } };

    for (const auto& [renderRate, length] : cases)
        EXPECT_EQ (exportRenderLength (renderRate), length) << renderRate;
}

TEST (ExportRules, TrimKeepsSixteenSamplesBeforeAndFiftyMillisecondsAfter)
{
    struct Spike { int channel; int index; float value; };
    struct Case { const char* what; std::vector<Spike> spikes; int start; int length; };
    // At the rate of 1000 used below, 50 ms is 50 samples. "first at 500" starts at 500 - 16 = 484
    // and ends at 550, so length 67. "tail cut by the end" would end at 1040, so it stops at 1000,
    // giving 516. 1.0e-6 counts as a hit while 0.9e-6 does not, and the earliest hit on either
    // channel sets the start.
    const Case cases[] = {
        { "first at 10",             { { 0, 10, 1.0f } },                                        0,   61 },
        { "first at 500",            { { 0, 500, 1.0f } },                                       484, 67 },
        { "tail cut by the end",     { { 0, 500, 1.0f }, { 1, 990, 0.5f } },                    484, 516 },
        { "below threshold ignored", { { 0, 100, 0.9e-6f }, { 0, 500, 1.0f }, { 1, 700, -0.9e-6f } }, 484, 67 },
        { "at threshold counts",     { { 0, 100, 1.0e-6f }, { 0, 500, 1.0f } },                 84,  467 },
        { "the other channel first", { { 1, 300, -0.5f }, { 0, 400, 1.0f } },                   284, 167 },
    };

    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> response (2, 1000);
        response.clear();

        for (const auto& s : c.spikes)
            response.setSample (s.channel, s.index, s.value);

        const auto range = exportTrimRange (response, 1000.0);
        EXPECT_EQ (range.start, c.start) << c.what;
        EXPECT_EQ (range.length, c.length) << c.what;
    }
}

TEST (ExportRules, TheFileAlwaysEndsInWav)
{
    // Only the last extension is replaced; ".wav" in any case is kept as written, and a name with
    // none gains it.
    const std::pair<const char*, const char*> cases[] = {
        { "/d/cab.WAV", "/d/cab.WAV" }, { "/d/cab.wav", "/d/cab.wav" }, { "/d/cab", "/d/cab.wav" },
        { "/d/cab.txt", "/d/cab.wav" }, { "/d/cab.tar.gz", "/d/cab.tar.wav" }, { "/d/~cab", "/d/~cab.wav" },
    };

    for (const auto& [target, written] : cases)
        EXPECT_EQ (exportFileFor (juce::File (target)).getFullPathName(), written) << target;
}

//==============================================================================
TEST_F (ExportIrTest, AKnownIrComesBackScaledOnlyByItsGainsInBothChannels)
{
    processor.prepareToPlay (rate, 256);

    for (const bool absolute : { false, true })
    {
        ASSERT_TRUE (processor.loadIrFile (0, fileA, nullptr, absolute));
        const auto wav = exported (processor);
        // A normalised load scales by gainOf(cabA), an absolute one by 1; the export adds only
        // unity on top, the same in both channels.
        const float scale = (absolute ? 1.0f : gainOf (cabA)) * unity;

        EXPECT_EQ (wav.samples.getNumSamples(), cabA.getNumSamples() + tailAt48k) << absolute;
        expectScaledIr (wav.samples, 0, cabA, scale, 0, absolute ? "absolute" : "normalised");
        expectScaledIr (wav.samples, 1, cabA, scale, 0, absolute ? "absolute" : "normalised");
    }
}

TEST_F (ExportIrTest, TheFileIsStereoFloatAtTheLiveRateOfAtLeast8k)
{
    // A live rate of 0 means the instance was never prepared, and the expected file rate is then
    // 44100; a live rate of 4000 is raised to 8000.
    const std::pair<double, double> cases[] = { { 48000.0, 48000.0 }, { 0.0, 44100.0 }, { 4000.0, 8000.0 } };

    for (const auto& [liveRate, fileRate] : cases)
    {
        HollvaneAudioProcessor live (commonData.get());

        if (liveRate > 0.0)
            live.prepareToPlay (liveRate, 512);

        ASSERT_TRUE (live.loadIrFile (0, fileA, nullptr, false));
        const auto wav = exported (live);

        EXPECT_EQ (wav.samples.getNumChannels(), 2) << liveRate;
        EXPECT_EQ (wav.sampleRate, fileRate) << liveRate;
        EXPECT_EQ (wav.bitsPerSample, 32u) << liveRate;
        EXPECT_TRUE (wav.floatingPoint) << liveRate;
    }
}

TEST_F (ExportIrTest, TheResponseKeepsSixteenSamplesBeforeItsOnset)
{
    processor.prepareToPlay (rate, 256);

    // With onset 10, all ten leading zeros stay, since fewer than 16 precede the onset. With onset
    // 500, the trim starts at 484, so the IR begins at 16 in the file.
    for (const auto& [onset, offsetInFile] : { std::pair { 10, 10 }, std::pair { 500, 16 } })
    {
        const auto ir = delayed (cabA, onset);
        ASSERT_TRUE (processor.loadIrFile (0, writeIr ("late.wav", ir), nullptr, true));
        const auto wav = exported (processor);

        EXPECT_EQ (wav.samples.getNumSamples(), offsetInFile + cabA.getNumSamples() + tailAt48k) << onset;
        expectScaledIr (wav.samples, 0, cabA, unity, offsetInFile, "left");
        expectScaledIr (wav.samples, 1, cabA, unity, offsetInFile, "right");
    }
}

TEST_F (ExportIrTest, TheTargetIsWrittenUnderItsNameWithAWavExtension)
{
    ASSERT_TRUE (processor.loadIrFile (0, fileA, nullptr, false));

    const std::pair<const char*, const char*> cases[] = { { "cab.txt", "cab.wav" }, { "Cab.WAV", "Cab.WAV" } };

    for (const auto& [target, written] : cases)
    {
        ASSERT_TRUE (processor.exportIr (folder.get().getChildFile (target), nullptr)) << target;
        EXPECT_TRUE (folder.get().getChildFile (written).existsAsFile()) << target;
    }

    // The export writes cab.wav in place of cab.txt and creates no file under the requested name.
    EXPECT_FALSE (folder.get().getChildFile ("cab.txt").exists());
}

TEST_F (ExportIrTest, FailuresSayWhyAndWriteNoFile)
{
    const auto silent = [this]
    {
        juce::AudioBuffer<float> zeros (1, 1000);
        zeros.clear();
        return writeIr ("silent.wav", zeros);
    };

    // setUp prepares the live instance for one failure, and message is the exact error text
    // expected back through the error pointer.
    struct Case { const char* what; std::function<void (HollvaneAudioProcessor&)> setUp; const char* target; juce::String message; };
    const Case cases[] = {
        { "no IR loaded", [] (auto&) {}, "out.wav", "Load at least one IR before EXPORT IR." },
        { "both files gone",
          [this] (auto& p) { p.loadIrFile (0, fileA, nullptr, false); p.loadIrFile (1, fileB, nullptr, false);
                             // Deleting the files after loading gives the same error as loading
                             // none, because the export reads the IR files again at export time.
                             fileA.deleteFile(); fileB.deleteFile(); },
          "out.wav", "Load at least one IR before EXPORT IR." },
        { "IR A no longer audio",
          [this] (auto& p) { p.loadIrFile (0, fileA, nullptr, false); p.loadIrFile (1, fileB, nullptr, false);
                             fileA.replaceWithText ("not audio"); },
          "out.wav", "Could not render IR A: Unsupported audio file" },
        { "IR B no longer audio",
          [this] (auto& p) { p.loadIrFile (0, fileA, nullptr, false); p.loadIrFile (1, fileB, nullptr, false);
                             fileB.replaceWithText ("not audio"); },
          "out.wav", "Could not render IR B: Unsupported audio file" },
        { "a silent IR", [&] (auto& p) { p.loadIrFile (0, silent(), nullptr, false); }, "out.wav", "EXPORT IR produced silence." },
        { "a missing folder", [this] (auto& p) { p.loadIrFile (0, fileA, nullptr, false); },
          "missing/out.wav", "Save folder does not exist." },
        { "a folder in the way",
          [this] (auto& p) { p.loadIrFile (0, fileA, nullptr, false); folder.get().getChildFile ("out.wav").createDirectory(); },
          "out.wav", "Could not create imported IR file." },
    };

    for (const auto& c : cases)
    {
        // The earlier cases delete or replace fileA and fileB, so they are written again before
        // each case.
        SetUp();
        HollvaneAudioProcessor live (commonData.get());
        live.prepareToPlay (rate, 256);
        c.setUp (live);

        juce::String error;
        EXPECT_FALSE (live.exportIr (folder.get().getChildFile (c.target), &error)) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        // For the folder-in-the-way case a directory exists there, but existsAsFile is false for
        // it.
        EXPECT_FALSE (folder.get().getChildFile (c.target).existsAsFile()) << c.what;
        // deleteRecursively also removes the directory that the folder-in-the-way case created.
        folder.get().getChildFile ("out.wav").deleteRecursively();
    }
}

TEST_F (ExportIrTest, AFailedWriteIsReportedAndLeavesAnEarlierFileAsItWas)
{
    // Under a file size limit (a full disk, a quota) the write stops short.
    // An earlier file of the same name must come out of it byte for byte,
    // and without one no file at all may be left.
    struct Case { const char* what; int irLength; bool earlierFile; };
    // Every row's export is larger than the 16384-byte limit. For the 1,500-sample IR: 1500 + 2400
    // tail = 3900 frames, times 2 channels of 4 bytes, is 31200 bytes.
    const Case cases[] = {
        { "long IR, no earlier file",           8000, false },
        { "short IR, no earlier file",          300,  false },
        { "1,500-sample IR, no earlier file",   1500, false },
        { "long IR over an earlier export",     8000, true },
        { "short IR over an earlier export",    300,  true },
    };

    for (const auto& c : cases)
    {
        const auto target = folder.get().getChildFile ("out.wav");
        target.deleteFile();
        juce::MemoryBlock earlier;

        if (c.earlierFile)
        {
            ASSERT_TRUE (processor.loadIrFile (0, writeIr ("earlier.wav", harness::decayingIr (2000, 1, 6)), nullptr, false)) << c.what;
            // The earlier export is written without a limit, so there is a complete file whose
            // bytes must survive the failed write.
            ASSERT_TRUE (processor.exportIr (target, nullptr)) << c.what;
            ASSERT_TRUE (target.loadFileAsData (earlier)) << c.what;
        }

        ASSERT_TRUE (processor.loadIrFile (0, writeIr ("cab.wav", harness::decayingIr (c.irLength, 1, 5)), nullptr, false)) << c.what;

        juce::String error;
        EXPECT_FALSE (withFileSizeLimit (16384, [&] { return processor.exportIr (target, &error); })) << c.what;
        EXPECT_EQ (error, "Could not write imported IR file.") << c.what;

        if (c.earlierFile)
        {
            juce::MemoryBlock now;
            EXPECT_TRUE (target.loadFileAsData (now)) << c.what;
            EXPECT_EQ (now, earlier) << c.what;
        }
        else
        {
            EXPECT_FALSE (target.exists()) << c.what;
        }

        // The ".*" pattern matches only names beginning with a dot, so the IR files written here
        // do not count; any hit is a leftover temporary file.
        EXPECT_EQ (folder.get().findChildFiles (juce::File::findFiles, false, ".*").size(), 0) << c.what << ": a temporary file was left";
    }

    // Without the limit the same export writes the whole file.
    ASSERT_TRUE (processor.exportIr (folder.get().getChildFile ("out.wav"), nullptr));
    EXPECT_GT (readWav (folder.get().getChildFile ("out.wav")).samples.getNumSamples(), 1500);
}

TEST_F (ExportIrTest, AnExportReplacesALinkToADeviceWithAFileInsteadOfWritingThroughIt)
{
    ASSERT_TRUE (processor.loadIrFile (0, writeIr ("cab.wav", harness::decayingIr (2000, 1, 5)), nullptr, false));
    const auto target = folder.get().getChildFile ("out.wav");
    // /dev/full refuses every write, so writing through the link would fail. A successful export
    // with a readable result shows the link itself was replaced by a regular file.
    ASSERT_TRUE (juce::File ("/dev/full").createSymbolicLink (target, true));

    ASSERT_TRUE (processor.exportIr (target, nullptr));
    EXPECT_FALSE (target.isSymbolicLink());
    EXPECT_GT (readWav (target).samples.getNumSamples(), 1500);
}

TEST_F (ExportIrTest, PostModePalmMuteAndDeltaAuditionStayOutOfTheRender)
{
    // Harsh, guitar EQ and palm-mute settings are turned on first, so that the switches below
    // actually change the live output.
    for (const auto& [id, value] : { std::pair { ParamIds::harshOn, 1.0f }, std::pair { ParamIds::guitarEqOn, 1.0f },
                                     std::pair { ParamIds::palmMuteThreshold, -60.0f }, std::pair { ParamIds::palmMuteRange, 12.0f } })
        harness::setPlain (processor, id, value);

    ASSERT_TRUE (processor.loadIrFile (0, fileA, nullptr, false));
    const auto liveOff = liveImpulseResponse (processor);
    ASSERT_TRUE (processor.exportIr (folder.get().getChildFile ("plain.wav"), nullptr));
    // The exported bytes with all three switches off; each switched export must match them
    // exactly.
    const auto plain = bytesOf (folder.get().getChildFile ("plain.wav"));

    for (const auto* id : { ParamIds::postMode, ParamIds::palmMuteOn, ParamIds::harshDelta })
    {
        harness::setPlain (processor, id, 1.0f);

        // The switch changes what the plug-in plays, but not what it exports.
        const auto liveOn = liveImpulseResponse (processor);
        bool differs = false;

        // Only the left channel is compared; the first difference above 1e-4 is enough to show the
        // switch took effect live.
        for (int i = 0; i < liveOn.getNumSamples() && ! differs; ++i)
            differs = std::abs (liveOn.getSample (0, i) - liveOff.getSample (0, i)) > 1.0e-4f;

        EXPECT_TRUE (differs) << id;

        ASSERT_TRUE (processor.exportIr (folder.get().getChildFile ("switched.wav"), nullptr)) << id;
        EXPECT_EQ (bytesOf (folder.get().getChildFile ("switched.wav")), plain) << id;
        // Each switch is turned off again, so each one is tested alone against the plain export.
        harness::setPlain (processor, id, 0.0f);
    }
}

TEST_F (ExportIrTest, EffectsBypassCarriesIntoTheRender)
{
    // With fxBypass on, the refine, tilt, EQ and width settings must not reach the render: the
    // file is the plain IR times its gain.
    for (const auto& [id, value] : { std::pair { ParamIds::fxBypass, 1.0f }, std::pair { ParamIds::refine, 2.0f },
                                     std::pair { ParamIds::tiltA, 4.0f }, std::pair { ParamIds::guitarEqOn, 1.0f },
                                     std::pair { ParamIds::width, 0.0f } })
        harness::setPlain (processor, id, value);

    processor.prepareToPlay (rate, 256);
    ASSERT_TRUE (processor.loadIrFile (0, fileA, nullptr, false));
    const auto wav = exported (processor);
    expectScaledIr (wav.samples, 0, cabA, gainOf (cabA) * unity, 0, "left");
    expectScaledIr (wav.samples, 1, cabA, gainOf (cabA) * unity, 0, "right");
}

TEST_F (ExportIrTest, LeftRightModePutsALeftAndBRightAlsoFromAMonoInstance)
{
    for (const bool mono : { false, true })
    {
        HollvaneAudioProcessor live (commonData.get());

        // A mono-in, mono-out layout; the export is still expected to be two channels, with A on
        // the left and B on the right.
        if (mono)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (juce::AudioChannelSet::mono());
            layout.outputBuses.add (juce::AudioChannelSet::mono());
            ASSERT_TRUE (live.setBusesLayout (layout));
        }

        for (const auto& [id, value] : { std::pair { ParamIds::stereoLr, 1.0f }, std::pair { ParamIds::blend, 1.0f },
                                         std::pair { ParamIds::levelA, -6.0f }, std::pair { ParamIds::levelB, 3.0f } })
            harness::setPlain (live, id, value);

        live.prepareToPlay (rate, 256);
        ASSERT_TRUE (live.loadIrFile (0, fileA, nullptr, false));
        ASSERT_TRUE (live.loadIrFile (1, fileB, nullptr, false));

        const auto wav = exported (live);
        const auto what = mono ? "mono" : "stereo";
        // levelA's -6 dB applies to the left channel and levelB's +3 dB to the right, on top of
        // each IR's own gain.
        expectScaledIr (wav.samples, 0, cabA, gainOf (cabA) * juce::Decibels::decibelsToGain (-6.0f) * unity, 0, what);
        expectScaledIr (wav.samples, 1, cabB, gainOf (cabB) * juce::Decibels::decibelsToGain (3.0f) * unity, 0, what);
    }
}

TEST_F (ExportIrTest, SlotBAloneIsRenderedWhenAHasNoFile)
{
    for (const bool aLoadedThenDeleted : { false, true })
    {
        SetUp();
        HollvaneAudioProcessor live (commonData.get());
        harness::setPlain (live, ParamIds::blend, 0.3f);
        live.prepareToPlay (rate, 256);

        if (aLoadedThenDeleted)
        {
            ASSERT_TRUE (live.loadIrFile (0, fileA, nullptr, false));
        }

        ASSERT_TRUE (live.loadIrFile (1, fileB, nullptr, false));
        // In the never-loaded row this only removes the file from disk; in the other row slot A
        // loses the file it loaded.
        fileA.deleteFile();

        const auto wav = exported (live);
        const auto what = aLoadedThenDeleted ? "A deleted" : "A never loaded";
        EXPECT_EQ (wav.samples.getNumSamples(), cabB.getNumSamples() + tailAt48k) << what;
        // Blend is 0.3, yet the expected right and left channels carry cabB at its gain alone,
        // with no blend factor.
        expectScaledIr (wav.samples, 0, cabB, gainOf (cabB) * unity, 0, what);
        expectScaledIr (wav.samples, 1, cabB, gainOf (cabB) * unity, 0, what);
    }
}

TEST_F (ExportIrTest, TheLiveInstanceIsLeftAsItWas)
{
    // A twin set up alike, which exports nothing, plays what the live one must.
    TempFolder twinData;
    // The twin gets its own data folder, so nothing the export writes into commonData can reach
    // it.
    HollvaneAudioProcessor twin (twinData.get());

    for (const auto& [id, value] : { std::pair { ParamIds::postMode, 1.0f }, std::pair { ParamIds::palmMuteOn, 1.0f },
                                     std::pair { ParamIds::harshDelta, 1.0f }, std::pair { ParamIds::refine, 1.3f },
                                     std::pair { ParamIds::blend, 0.4f } })
        for (auto* p : { &processor, &twin })
            harness::setPlain (*p, id, value);

    for (auto* p : { &processor, &twin })
    {
        p->prepareToPlay (44100.0, 128);
        ASSERT_TRUE (p->loadIrFile (0, fileA, nullptr, false));
        ASSERT_TRUE (p->loadIrFile (1, fileB, nullptr, true));
        harness::settle (*p, 0.1, 128);
    }

    // Captures saved state, each slot's path, loaded flag and waveform size, and the output ramp
    // target, so any change the export makes to these shows up as a difference.
    const auto snapshot = [this]
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        juce::StringArray facts;

        for (const int slot : { 0, 1 })
        {
            const auto info = processor.getSlotInfo (slot);
            facts.add (info.fullPath + " " + juce::String ((int) info.loaded) + " " + juce::String ((int) info.waveform.size()));
        }

        facts.add (juce::String (processor.getOutputRampTarget()));
        return std::pair { blob, facts };
    };

    const auto before = snapshot();
    ASSERT_TRUE (processor.exportIr (folder.get().getChildFile ("out.wav"), nullptr));
    const auto after = snapshot();

    EXPECT_EQ (after.first, before.first);
    EXPECT_EQ (after.second, before.second);

    // A fixed seed feeds identical noise to both instances, and the comparison is exact, not
    // within a tolerance.
    juce::Random random (5);

    for (int b = 0; b < 20; ++b)
    {
        juce::AudioBuffer<float> live (2, 128);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                live.setSample (c, i, random.nextFloat() - 0.5f);

        // The copy is made before either buffer is processed in place.
        juce::AudioBuffer<float> other (live);
        harness::process (processor, live);
        harness::process (twin, other);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ (live.getSample (c, i), other.getSample (c, i)) << "block " << b;
    }
}

TEST_F (ExportIrTest, AnExistingLongerFileEndsAsLongAsTheNewWav)
{
    processor.prepareToPlay (rate, 256);
    ASSERT_TRUE (processor.loadIrFile (0, fileA, nullptr, false));
    ASSERT_TRUE (processor.exportIr (folder.get().getChildFile ("fresh.wav"), nullptr));

    const auto old = folder.get().getChildFile ("old.wav");
    // The 1 MiB of filler is far longer than any export here, so leftover bytes after the new WAV
    // would make the two files differ.
    juce::MemoryBlock junk (1 << 20);
    junk.fillWith (0x55);
    ASSERT_TRUE (old.replaceWithData (junk.getData(), junk.getSize()));

    ASSERT_TRUE (processor.exportIr (old, nullptr));
    EXPECT_EQ (bytesOf (old), bytesOf (folder.get().getChildFile ("fresh.wav")));
}
