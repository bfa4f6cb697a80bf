// The preset IR cache as shared presets meet it: IR files of every format a
// slot reads, presets of one name that carry different cabinets, and two
// plug-in processes that load them into one cache at the same moment.

#include "engine/IrFiles.h"
#include "engine/PresetLibrary.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/ChildProcess.h"
#include "support/FreshHome.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <functional>
#include <limits>
#include <utility>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;

    /** What loadPreset does with a preset, up to reading the file that slot
        A then plays: true and that file's path, or false and why the slot
        stays as it was. Engine only, for a process of its own. */
    std::pair<bool, juce::String> loadUpToSlotA (const juce::File& preset)
    {
        juce::String error;
        const auto blob = PresetLibrary().read (preset, &error);

        if (! blob.has_value())
            return { false, "refused: " + error };

        const auto restored = juce::AudioProcessor::getXmlFromBinary (blob->getData(), (int) blob->getSize());
        const juce::File cached (restored->getStringAttribute ("irA"));
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        IrFileContents contents;

        if (! readIrFile (formats, cached, contents, error))
            return { false, "the slot stays empty: " + error };

        return { true, cached.getFullPathName() };
    }

    class PresetCacheTest : public testing::Test
    {
    protected:
        juce::File writeIr (const juce::String& name, juce::uint32 seed, int channels = 1)
        {
            const auto file = files.get().getChildFile (name);
            audio_files::write (file, harness::decayingIr (3000, channels, seed), rate, file.hasFileExtension ("wav") ? 32 : 24);
            return file;
        }

        /** Saves the preset and moves its file aside, as a shared preset arrives. */
        juce::File saveAside (const juce::String& name, const juce::String& asideName)
        {
            EXPECT_TRUE (processor.savePreset (name, nullptr));
            const auto aside = files.get().getChildFile (asideName).getChildFile (name + ".hvpreset");
            aside.getParentDirectory().createDirectory();
            EXPECT_TRUE (presetsFolder().getChildFile (name + ".hvpreset").moveFileTo (aside));
            return aside;
        }

        /** A preset file folder/Lead.hvpreset embedding these bytes as slot A's IR. */
        juce::File leadEmbedding (const juce::String& folder, const juce::MemoryBlock& ir, const juce::String& irName)
        {
            juce::XmlElement xml ("HOLLVANE_PRESET");
            xml.setAttribute ("formatVersion", "1");
            xml.setAttribute ("name", "Lead");
            xml.setAttribute ("state", state().toBase64Encoding());
            xml.setAttribute ("irAData", ir.toBase64Encoding());
            xml.setAttribute ("irAName", irName);

            const auto file = files.get().getChildFile (folder).getChildFile ("Lead.hvpreset");
            EXPECT_TRUE (file.getParentDirectory().createDirectory());
            EXPECT_TRUE (file.replaceWithText (xml.toString()));
            return file;
        }

        juce::MemoryBlock state()
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            return blob;
        }

        FreshHome home;
        TempFolder files, commonData;
        HollvaneAudioProcessor processor { commonData.get() };
    };
} // namespace

TEST_F (PresetCacheTest, EveryFormatASlotReadsComesBackFromAPreset)
{
    struct Case { const char* name; const char* cached; };
    const Case cases[] = {
        { "cab.flac", "Formats_A_cab.flac" },
        { "cab.ogg",  "Formats_A_cab.ogg" },
        { "cab.AIFF", "Formats_A_cab.AIFF" },
        { "cab.wav",  "Formats_A_cab.wav" },
        { "cab.bwf",  "Formats_A_cab.bwf" },
    };

    for (const auto& c : cases)
    {
        const auto file = writeIr (c.name, 3, 2);
        ASSERT_TRUE (processor.loadIrFile (0, file, nullptr, false)) << c.name;
        ASSERT_TRUE (processor.savePreset ("Formats", nullptr)) << c.name;
        processor.clearSlot (0);

        juce::String error;
        ASSERT_TRUE (processor.loadPreset (presetsFolder().getChildFile ("Formats.hvpreset"), &error)) << c.name << ": " << error;
        const auto info = processor.getSlotInfo (0);
        EXPECT_TRUE (info.loaded) << c.name;
        EXPECT_EQ (info.fullPath, presetIrCacheFolder().getChildFile (c.cached).getFullPathName()) << c.name;
        file.deleteFile();
    }
}

TEST_F (PresetCacheTest, TwoPresetsOfOneNameKeepTheirOwnCabinets)
{
    // Two users' presets called Lead, each embedding its own cab.wav.
    const auto first = writeIr ("cab.wav", 1);
    ASSERT_TRUE (processor.loadIrFile (0, first, nullptr, false));
    const auto firstBytes = bytesOf (first);
    const auto leadOne = saveAside ("Lead", "one");

    const auto second = writeIr ("cab.wav", 2);
    ASSERT_TRUE (processor.loadIrFile (0, second, nullptr, false));
    const auto secondBytes = bytesOf (second);
    ASSERT_NE (firstBytes, secondBytes);
    const auto leadTwo = saveAside ("Lead", "two");

    // A project saved after loading the first one...
    ASSERT_TRUE (processor.loadPreset (leadOne, nullptr));
    const auto project = state();
    const auto firstCached = juce::File (processor.getSlotInfo (0).fullPath);
    EXPECT_EQ (firstCached.getFileName(), "Lead_A_cab.wav");

    // ...then the second one loaded, and the project reopened.
    ASSERT_TRUE (processor.loadPreset (leadTwo, nullptr));
    const auto secondCached = juce::File (processor.getSlotInfo (0).fullPath);
    EXPECT_NE (secondCached, firstCached);
    EXPECT_EQ (bytesOf (secondCached), secondBytes);
    EXPECT_TRUE (secondCached.getFileName().startsWith ("Lead_A_cab~")) << secondCached.getFileName();
    EXPECT_TRUE (secondCached.hasFileExtension ("wav"));

    processor.setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (juce::File (processor.getSlotInfo (0).fullPath), firstCached);
    EXPECT_EQ (bytesOf (firstCached), firstBytes);

    // The same content always finds its own file again: no copies pile up.
    ASSERT_TRUE (processor.loadPreset (leadTwo, nullptr));
    ASSERT_TRUE (processor.loadPreset (leadOne, nullptr));
    EXPECT_EQ (juce::File (processor.getSlotInfo (0).fullPath), firstCached);
    ASSERT_TRUE (processor.loadPreset (leadTwo, nullptr));
    EXPECT_EQ (juce::File (processor.getSlotInfo (0).fullPath), secondCached);
    EXPECT_EQ (presetIrCacheFolder().findChildFiles (juce::File::findFiles, false).size(), 2);
}

TEST (PresetCacheNames, ContentTagsAreStableDistinctAndFitAFileName)
{
    juce::MemoryBlock one ("one", 3), two ("two", 3);
    const auto tagged = contentTaggedName ("Lead_A_cab.wav", one);

    EXPECT_EQ (tagged, contentTaggedName ("Lead_A_cab.wav", one));
    EXPECT_NE (tagged, contentTaggedName ("Lead_A_cab.wav", two));
    EXPECT_TRUE (tagged.startsWith ("Lead_A_cab~") && tagged.endsWith (".wav")) << tagged;
    EXPECT_EQ (tagged.length(), juce::String ("Lead_A_cab~.wav").length() + 16);

    const auto longName = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe2\x82\xac"), 84) + ".flac";
    const auto shortened = contentTaggedName (longName, one);
    EXPECT_LE (shortened.getNumBytesAsUTF8(), 255u);
    EXPECT_TRUE (shortened.endsWith (".flac"));
    EXPECT_TRUE (shortened.startsWith (juce::CharPointer_UTF8 ("\xe2\x82\xac")));
}

TEST_F (PresetCacheTest, AnIrNamedAfterAnotherIrsTagKeepsItsCabinet)
{
    const auto zero = bytesOf (writeIr ("zero.wav", 10));
    const auto one = bytesOf (writeIr ("one.wav", 11));
    const auto two = bytesOf (writeIr ("two.wav", 12));

    // The cache name Lead_A_cab.wav holds a cabinet, so that another cab.wav
    // of a preset named Lead goes to its content-tagged name...
    ASSERT_TRUE (processor.loadPreset (leadEmbedding ("zero", zero, "cab.wav"), nullptr));

    // ...which a preset has taken already: its IR is named so.
    const auto taggedTwo = contentTaggedName ("cab.wav", two);
    ASSERT_TRUE (processor.loadPreset (leadEmbedding ("one", one, taggedTwo), nullptr));
    const auto oneCached = juce::File (processor.getSlotInfo (0).fullPath);
    ASSERT_EQ (oneCached.getFileName(), "Lead_A_" + taggedTwo);
    const auto project = state();

    juce::String error;
    ASSERT_TRUE (processor.loadPreset (leadEmbedding ("two", two, "cab.wav"), &error)) << error;
    const auto twoCached = juce::File (processor.getSlotInfo (0).fullPath);
    EXPECT_TRUE (processor.getSlotInfo (0).loaded);
    EXPECT_NE (twoCached, oneCached);
    EXPECT_EQ (bytesOf (twoCached), two);
    EXPECT_EQ (bytesOf (oneCached), one);

    // The project saved with the second preset reopens with its cabinet.
    processor.setStateInformation (project.getData(), (int) project.getSize());
    EXPECT_EQ (juce::File (processor.getSlotInfo (0).fullPath), oneCached);
    EXPECT_EQ (bytesOf (oneCached), one);

    // And the third finds its own file again.
    ASSERT_TRUE (processor.loadPreset (leadEmbedding ("two", two, "cab.wav"), nullptr));
    EXPECT_EQ (juce::File (processor.getSlotInfo (0).fullPath), twoCached);
    EXPECT_EQ (presetIrCacheFolder().findChildFiles (juce::File::findFiles, false).size(), 3);
}

TEST_F (PresetCacheTest, TwoProcessesLoadingSameNamedPresetsAtOnceEachKeepTheirOwnCabinet)
{
    // A host that runs plug-ins in processes of their own, two of them
    // loading two users' presets called Lead, each with its own cab.wav, at
    // the same moment. Only the engine runs in the children: no message
    // loop, no timers.
    const std::array irs { bytesOf (writeIr ("one.wav", 21)), bytesOf (writeIr ("two.wav", 22)) };
    const std::array presets { leadEmbedding ("one", irs[0], "cab.wav"), leadEmbedding ("two", irs[1], "cab.wav") };

    auto nan = harness::decayingIr ((int) rate * 2, 2, 23);
    nan.setSample (1, nan.getNumSamples() - 1, std::numeric_limits<float>::quiet_NaN());
    const auto unplayable = files.get().getChildFile ("nan.wav");
    audio_files::write (unplayable, nan, rate, 32);

    struct Case { const char* what; std::function<void (const juce::File&)> prepareHome; };
    const Case cases[] = {
        { "a home where nothing of the plug-in exists yet", [] (const juce::File&) {} },
        // Two seconds to read before the NaN at its end shows it plays no IR.
        { "a cached file of the name that plays no IR", [&] (const juce::File& roundHome)
          {
              const auto cache = roundHome.getChildFile (presetIrCacheFolder().getRelativePathFrom (home.get()));
              ASSERT_TRUE (cache.createDirectory());
              ASSERT_TRUE (unplayable.copyFileTo (cache.getChildFile ("Lead_A_cab.wav")));
          } },
    };

    constexpr int rounds = 25;
    juce::StringArray failures;

    for (const auto& c : cases)
    {
        for (int round = 0; round < rounds; ++round)
        {
            const TempFolder roundHome;
            c.prepareHome (roundHome.get());
            const auto where = juce::String (c.what) + ", round " + juce::String (round);
            const auto resultOf = [&] (size_t which) { return roundHome.get().getChildFile ("result " + juce::String ((int) which)); };

            int gate[2] = {};
            ASSERT_EQ (pipe (gate), 0);

            std::array<pid_t, 2> children {};

            for (size_t which = 0; which < 2; ++which)
            {
                children[which] = child_process::start ([&, which]
                {
                    setenv ("HOME", roundHome.get().getFullPathName().toRawUTF8(), 1);
                    close (gate[1]);
                    char go = 0;
                    [[maybe_unused]] const auto opened = read (gate[0], &go, 1); // the gate opens when the parent closes it

                    const auto [loaded, result] = loadUpToSlotA (presets[which]);
                    return resultOf (which).replaceWithText (result) && loaded;
                });
            }

            close (gate[0]);
            close (gate[1]);

            std::array<juce::File, 2> cached;

            for (size_t which = 0; which < 2; ++which)
            {
                const auto outcome = child_process::finish (children[which], 20.0);
                const auto result = resultOf (which).loadFileAsString();

                if (! outcome.passed())
                    failures.add (where + ", process " + juce::String ((int) which) + ": " + result);
                else
                    cached[which] = juce::File (result);
            }

            if (cached[0] == juce::File() || cached[1] == juce::File())
                continue;

            // Checked once both are done: the later one must not have replaced
            // what the earlier one's slot plays.
            for (size_t which = 0; which < 2; ++which)
                if (bytesOf (cached[which]) != irs[which])
                    failures.add (where + ", process " + juce::String ((int) which) + " plays the other cabinet from " + cached[which].getFileName());
        }
    }

    EXPECT_TRUE (failures.isEmpty()) << failures.size() << " failures in " << rounds << " rounds of each case, such as:\n"
                                     << failures.joinIntoString ("\n").substring (0, 2000);
}
