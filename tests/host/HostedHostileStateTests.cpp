// Damaged and hostile project states handed to the built bundle as a DAW
// hands them over: the plug-in goes on, with its state as it was or with
// safe values, and plays finite audio.

#include "host/HostedPlugin.h"
#include "support/AudioChecks.h"
#include "support/AudioFiles.h"
#include "support/HostileXml.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <limits>

using namespace hostile_xml;

namespace
{
    /** Some blocks of noise through the plug-in, all of whose output must be finite. */
    bool playsFinite (juce::AudioPluginInstance& plugin)
    {
        // One second of stereo noise at 48 kHz. render cuts it into 93 full blocks of 512 samples
        // and a last block of 384.
        juce::AudioBuffer<float> input (2, 48000);
        // A fixed seed, so every run plays the same noise.
        juce::Random random (11);
        hosted::fillWithNoise (input, random);
        return allFinite (hosted::render (plugin, input, 512));
    }
} // namespace

TEST (HostedHostileState, AProjectStateThatIsDamagedOrHostileLeavesThePluginPlaying)
{
    const TempFolder folder;
    const auto cab = folder.get().getChildFile ("cab.wav");
    // A valid stereo 24-bit IR of 4000 samples, which the project below loads into IR A.
    audio_files::write (cab, audio_files::tones (2, 4000), 48000.0, 24);

    auto nanIr = audio_files::tones (1, 4000);
    // Sample 100 of a mono IR is made NaN, and the file is written in 32 bits rather than the 24
    // of the valid cab.
    nanIr.setSample (0, 100, std::numeric_limits<float>::quiet_NaN());
    const auto nanCab = folder.get().getChildFile ("nan cab.wav");
    audio_files::write (nanCab, nanIr, 48000.0, 32);

    const auto plugin = hosted::load (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    juce::MemoryBlock blank;
    // The freshly loaded plug-in's host blob, from which every case is built, so each case keeps
    // the host's own wrapper around the plug-in's state.
    plugin->getStateInformation (blank);

    // project is the blank state with IR A pointing at the valid cab. validText is its plug-in XML
    // as text, which one case places after the hostile entity.
    const auto project = hosted::withPluginXml (blank, [&] (juce::XmlElement& xml) { xml.setAttribute ("irA", cab.getFullPathName()); });
    juce::String validText;
    hosted::withPluginXml (project, [&] (juce::XmlElement& xml) { validText = xml.toString(); });

    // keepsState is true where the state must be refused whole, so the stored state stays byte for
    // byte as before. It is false where the state parses but holds a bad value, and the value must
    // fall back.
    struct Case { const char* what; juce::MemoryBlock state; bool keepsState; };
    const Case cases[] = {
        { "a self-naming entity", hosted::withPluginBlob (blank, blobOfText (selfNamingEntity + "<a b=\"&a;\"/>")), true },
        { "the same entity before a valid state", hosted::withPluginBlob (blank, blobOfText (selfNamingEntity + validText)), true },
        { "100,000 nested elements", hosted::withPluginBlob (blank, blobOfText (nested (100000))), true },
        { "a comment that ends at once for a scanner, before a self-naming entity",
          hosted::withPluginBlob (blank, blobOfText (commentHidingAnEntity ("HollvaneState"))), true },
        { "a closing tag whose quotes hold 200,000 start tags",
          hosted::withPluginBlob (blank, blobOfText ("<HollvaneState>" + closingTagHidingNesting (200000) + "</HollvaneState>")), true },
        { "Refine as nan", hosted::withPluginXml (project, [] (juce::XmlElement& xml)
              { xml.getChildByAttribute ("id", "refine")->setAttribute ("value", "nan"); }), false },
        { "IR B a file of NaN samples", hosted::withPluginXml (project, [&] (juce::XmlElement& xml)
              { xml.setAttribute ("irB", nanCab.getFullPathName()); }), false },
    };

    for (const auto& c : cases)
    {
        // Each case starts from the same project with Refine moved to 0.9. A refused state keeps
        // the 0.9, while a state with bad values must bring Refine back to 0.
        plugin->setStateInformation (project.getData(), (int) project.getSize());
        auto* refine = hosted::findParameter (*plugin, "Refine");
        refine->setValueNotifyingHost (0.9f);
        juce::MemoryBlock before;
        plugin->getStateInformation (before);

        plugin->setStateInformation (c.state.getData(), (int) c.state.getSize());

        juce::MemoryBlock after;
        plugin->getStateInformation (after);

        if (c.keepsState)
            EXPECT_EQ (after, before) << c.what;
        else
            EXPECT_EQ (refine->getValue(), 0.0f) << c.what << ": Refine at its default";

        // Whatever the case, the plug-in must still play, NaN IR included.
        EXPECT_TRUE (playsFinite (*plugin)) << c.what;
    }
}
