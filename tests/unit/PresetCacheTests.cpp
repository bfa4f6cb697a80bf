// The preset IR cache as shared presets meet it: IR files of every format a
// slot reads, and presets of one name that carry different cabinets.

#include "engine/Presets.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/FreshHome.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{
    constexpr double rate = 48000.0;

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
