/*
 * Tests the processor's saved state: the XML that getStateInformation writes, what
 * setStateInformation makes of altered, partial or garbage bytes, and whether a restored instance
 * reports and sounds the same. The helpers turn a processor into a blob and a blob into XML and
 * back, so a test can take a blank instance's blob, replace one attribute with blobWith and
 * restore the result into the fixture's processor. IR files are written into a temporary folder
 * that each test gets afresh. Every processor built here is given the same second folder,
 * commonData. ApplyingWitness records isApplyingState at each change of one parameter, to tell
 * restores and factory settings apart from the user's own changes.
 */
#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{
    juce::MemoryBlock blobOf (HollvaneAudioProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& blob)
    {
        // Gives null when the bytes do not decode as a blob; the first test asserts on this before
        // reading the XML.
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    juce::MemoryBlock blobFromXml (const juce::XmlElement& xml)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (xml, blob);
        return blob;
    }

    void restore (HollvaneAudioProcessor& p, const juce::MemoryBlock& blob)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    // Builds count comma-separated values, starting at value and rising by 0.25, each with five
    // decimals: profileOf (3, -3.0f) gives "-3.00000,-2.75000,-2.50000".
    juce::String profileOf (int count, float value)
    {
        juce::StringArray values;

        for (int i = 0; i < count; ++i)
            values.add (juce::String (value + (float) i * 0.25f, 5));

        return values.joinIntoString (",");
    }

    class StateBlobTest : public testing::Test
    {
    protected:
        juce::File irFile (const juce::String& name, int channels = 1, int length = 2000)
        {
            const auto file = folder.get().getChildFile (name);
            // The seed comes from the name's hash, so the same name always writes the same IR.
            audio_files::write (file, harness::decayingIr (length, channels, (juce::uint32) name.hashCode()), 48000.0);
            return file;
        }

        /** The blob of an empty instance with one attribute replaced. */
        juce::MemoryBlock blobWith (const juce::Identifier& attribute, const juce::String& value)
        {
            // Starting from a blank instance's blob means the restore sees a full state that
            // differs from an empty one only in the replaced attribute.
            HollvaneAudioProcessor blank (commonData.get());
            auto xml = xmlOf (blobOf (blank));
            xml->setAttribute (attribute, value);
            return blobFromXml (*xml);
        }

        TempFolder folder, commonData;
        HollvaneAudioProcessor processor { commonData.get() };
    };
} // namespace

namespace
{
    /** The POST profile as the processor saves it, empty when it keeps none. */
    juce::String savedProfile (HollvaneAudioProcessor& p)
    {
        // getStringAttribute gives an empty string when the attribute is absent, which is how "no
        // profile" reads here.
        return xmlOf (blobOf (p))->getStringAttribute ("postProfile");
    }
} // namespace

TEST_F (StateBlobTest, AnEmptyInstanceWritesEmptyPathsAndNoProfile)
{
    const auto xml = xmlOf (blobOf (processor));
    ASSERT_NE (xml, nullptr);

    EXPECT_TRUE (xml->hasTagName ("HollvaneState"));
    // One child element per parameter.
    EXPECT_EQ (xml->getNumChildElements(), numParameters);

    for (const auto* attribute : { "irA", "irB", "lastIrDirA", "lastIrDirB" })
    {
        EXPECT_TRUE (xml->hasAttribute (attribute)) << attribute;
        EXPECT_TRUE (xml->getStringAttribute (attribute).isEmpty()) << attribute;
    }

    EXPECT_EQ (xml->getStringAttribute ("irAAbsolute"), "0");
    EXPECT_EQ (xml->getStringAttribute ("irBAbsolute"), "0");
    EXPECT_FALSE (xml->hasAttribute ("postProfile"));

    // The attributes follow the tree's own, in a fixed order.
    const juce::StringArray expectedTail { "irA", "irB", "lastIrDirA", "lastIrDirB", "irAAbsolute", "irBAbsolute" };
    // The parameter tree's attributes come first and may vary in number, so only the last six
    // names are compared.
    juce::StringArray names;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    ASSERT_GE (names.size(), expectedTail.size());
    // Drops the leading names: with nine attributes the first three go and the last six remain.
    names.removeRange (0, names.size() - expectedTail.size());
    EXPECT_EQ (names, expectedTail);
}

TEST_F (StateBlobTest, RestoringAnEmptyBlobEmptiesTheSlotsAndTheProfile)
{
    ASSERT_TRUE (processor.loadIrFile (0, irFile ("a.wav"), nullptr, false));
    ASSERT_TRUE (processor.loadIrFile (1, irFile ("b.wav"), nullptr, false));
    // A profile only reaches the processor through a restored state, so a blank blob carrying a
    // valid 192-value profile puts one in place.
    restore (processor, blobWith ("postProfile", profileOf (192, -3.0f)));
    ASSERT_TRUE (savedProfile (processor).isNotEmpty());

    HollvaneAudioProcessor blank (commonData.get());
    // The blank blob has empty irA and irB and no postProfile, so both slots and the profile must
    // go.
    restore (processor, blobOf (blank));

    EXPECT_FALSE (processor.getSlotInfo (0).loaded);
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);
    EXPECT_FALSE (xmlOf (blobOf (processor))->hasAttribute ("postProfile"));
}

TEST_F (StateBlobTest, ProfileIsWrittenWithFiveDecimalsAndCarriedThrough)
{
    juce::StringArray values;
    values.add ("-12.5");
    values.add ("0");
    // Leading spaces are expected to be trimmed ("3.25000"), and text that is no number to be
    // written as zero.
    values.add ("  3.25");
    values.add ("not a number");

    // Fills the list to exactly 192 values, the only length the processor keeps.
    for (int i = 4; i < 192; ++i)
        values.add (juce::String (i));

    restore (processor, blobWith ("postProfile", values.joinIntoString (",")));

    const auto written = xmlOf (blobOf (processor))->getStringAttribute ("postProfile");
    const auto pieces = juce::StringArray::fromTokens (written, ",", "");
    // Each value comes back with five decimals, so -12.5 becomes "-12.50000" and 191 becomes
    // "191.00000".
    ASSERT_EQ (pieces.size(), 192);
    EXPECT_EQ (pieces[0], "-12.50000");
    EXPECT_EQ (pieces[1], "0.00000");
    EXPECT_EQ (pieces[2], "3.25000");
    EXPECT_EQ (pieces[3], "0.00000");
    EXPECT_EQ (pieces[191], "191.00000");

    // The next host save carries the same profile again.
    HollvaneAudioProcessor next (commonData.get());
    restore (next, blobOf (processor));
    EXPECT_EQ (savedProfile (next), savedProfile (processor));
}

TEST_F (StateBlobTest, AProfileOfAnyOtherLengthIsIgnored)
{
    const auto valid = profileOf (192, 1.0f);
    restore (processor, blobWith ("postProfile", valid));
    // The valid profile as the processor saves it, which every bad case below must leave
    // untouched.
    const auto kept = savedProfile (processor);
    ASSERT_EQ (juce::StringArray::fromTokens (kept, ",", "").size(), 192);

    const std::pair<const char*, juce::String> cases[] = {
        { "191 values", profileOf (191, 5.0f) },
        { "193 values", profileOf (193, 5.0f) },
        { "trailing comma", profileOf (192, 5.0f) + "," },
        { "a single value", "4.0" },
    };

    // A profile of the wrong length is expected to be ignored, not to clear the one already held.
    for (const auto& [name, text] : cases)
    {
        restore (processor, blobWith ("postProfile", text));
        EXPECT_EQ (savedProfile (processor), kept) << name;
    }

    // A state without a profile forgets it.
    HollvaneAudioProcessor blank (commonData.get());
    restore (processor, blobOf (blank));
    EXPECT_FALSE (xmlOf (blobOf (processor))->hasAttribute ("postProfile"));
}

TEST_F (StateBlobTest, SlotsAreRestoredWithTheirFlagsAndFolders)
{
    const auto a = irFile ("cab a.wav", 2);
    const auto b = irFile ("cab b.wav", 1);
    const auto otherFolder = folder.get().getChildFile ("other");
    ASSERT_TRUE (otherFolder.createDirectory());

    // Slot 0 keeps its own level (true) and slot 1 is loudness-normalised; the blob stores these
    // as irAAbsolute and irBAbsolute.
    ASSERT_TRUE (processor.loadIrFile (0, a, nullptr, true));
    ASSERT_TRUE (processor.loadIrFile (1, b, nullptr, false));
    // The test expects the restored B's folder to be its IR's own folder, not otherFolder, because
    // the restored load of B sets it.
    processor.setLastIrFolder (1, otherFolder);
    harness::setPlain (processor, ParamIds::refine, 1.25f);
    harness::setPlain (processor, ParamIds::harshOn, 1.0f);

    HollvaneAudioProcessor restored (commonData.get());
    restore (restored, blobOf (processor));

    EXPECT_EQ (restored.getSlotInfo (0).fullPath, a.getFullPathName());
    EXPECT_EQ (restored.getSlotInfo (1).fullPath, b.getFullPathName());
    EXPECT_TRUE (restored.getSlotInfo (0).loaded);
    const auto saved = xmlOf (blobOf (restored));
    EXPECT_TRUE (saved->getBoolAttribute ("irAAbsolute"));
    EXPECT_FALSE (saved->getBoolAttribute ("irBAbsolute"));
    EXPECT_EQ (saved->getStringAttribute ("lastIrDirA"), folder.get().getFullPathName()) << "a load sets the folder";
    EXPECT_EQ (saved->getStringAttribute ("lastIrDirB"), folder.get().getFullPathName()) << "the load of B came after its stored folder";
    EXPECT_EQ (restored.getIrBrowseFolder (1), folder.get());
    EXPECT_NEAR (restored.parameters.getRawParameterValue (ParamIds::refine)->load(), 1.25f, 1.0e-4f);
    EXPECT_EQ (restored.parameters.getRawParameterValue (ParamIds::harshOn)->load(), 1.0f);
}

TEST_F (StateBlobTest, MissingOrEmptyPathsKeepOrEmptyTheSlot)
{
    const auto a = irFile ("a.wav");
    ASSERT_TRUE (processor.loadIrFile (0, a, nullptr, false));

    struct Case { const char* name; juce::String path; bool stillLoaded; };
    const Case cases[] = {
        { "file gone",      folder.get().getChildFile ("gone.wav").getFullPathName(), true },
        { "relative path",  "IRs/cab.wav", true },
        { "a folder",       folder.get().getFullPathName(), true },
        { "empty path",     "", false },
    };

    // Only an empty path empties the slot; a missing file, a relative path or a folder leaves the
    // IR already loaded in place.
    for (const auto& c : cases)
    {
        // Reloaded before each case, so every case starts from a.wav in slot 0.
        ASSERT_TRUE (processor.loadIrFile (0, a, nullptr, false));
        restore (processor, blobWith ("irA", c.path));

        const auto info = processor.getSlotInfo (0);
        EXPECT_EQ (info.loaded, c.stillLoaded) << c.name;
        EXPECT_EQ (info.fullPath, c.stillLoaded ? a.getFullPathName() : juce::String()) << c.name;
    }
}

TEST_F (StateBlobTest, AnAbsentFlagMeansLoudnessNormalised)
{
    const auto a = irFile ("a.wav");
    HollvaneAudioProcessor blank (commonData.get());
    auto xml = xmlOf (blobOf (blank));
    xml->setAttribute ("irA", a.getFullPathName());
    // The attribute is removed, not set to "0", to check the default the restore falls back on.
    xml->removeAttribute ("irAAbsolute");

    restore (processor, blobFromXml (*xml));
    EXPECT_TRUE (processor.getSlotInfo (0).loaded);
    EXPECT_FALSE (xmlOf (blobOf (processor))->getBoolAttribute ("irAAbsolute"));
}

TEST_F (StateBlobTest, AnyRootTagIsApplied)
{
    HollvaneAudioProcessor source (commonData.get());
    harness::setPlain (source, ParamIds::width, 25.0f);
    auto xml = xmlOf (blobOf (source));
    // The restore is expected to ignore the root tag and still apply the parameters.
    xml->setTagName ("SomethingElse");

    restore (processor, blobFromXml (*xml));
    EXPECT_NEAR (processor.parameters.getRawParameterValue (ParamIds::width)->load(), 25.0f, 1.0e-4f);
}

TEST_F (StateBlobTest, BytesThatAreNoBlobChangeNothing)
{
    harness::setPlain (processor, ParamIds::blend, 0.3f);
    ASSERT_TRUE (processor.loadIrFile (0, irFile ("a.wav"), nullptr, false));
    const auto before = blobOf (processor);

    juce::Random random (99);
    juce::MemoryBlock noise (500);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    juce::MemoryBlock truncated (before);
    // The first half of a valid blob, cut off part way through.
    truncated.setSize (before.getSize() / 2);

    // Each case must leave the saved blob byte for byte as it was before.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "random bytes", noise },
        { "half a blob", truncated },
        { "nothing", juce::MemoryBlock() },
        { "eight bytes", juce::MemoryBlock (8, true) },
    };

    for (const auto& [name, bytes] : cases)
    {
        restore (processor, bytes);
        EXPECT_EQ (blobOf (processor), before) << name;
    }

    // Null data with a non-zero size must be rejected just like bad bytes.
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (blobOf (processor), before);
}

TEST_F (StateBlobTest, ARestoredInstanceSoundsTheSame)
{
    const auto a = irFile ("a.wav", 2, 3000);
    const auto b = irFile ("b.wav", 1, 2500);

    processor.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (processor.loadIrFile (0, a, nullptr, false));
    ASSERT_TRUE (processor.loadIrFile (1, b, nullptr, false));
    harness::setPlain (processor, ParamIds::refine, 0.8f);
    harness::setPlain (processor, ParamIds::blend, 0.4f);
    harness::setPlain (processor, ParamIds::guitarEqOn, 1.0f);

    HollvaneAudioProcessor restored (commonData.get());
    restore (restored, blobOf (processor));

    // Both prepared afresh, so that both start from settled smoothers and
    // freshly installed engines.
    processor.prepareToPlay (48000.0, 256);
    restored.prepareToPlay (48000.0, 256);

    juce::Random random (4);
    juce::AudioBuffer<float> left (2, 256), right (2, 256);

    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                left.setSample (c, i, random.nextFloat() - 0.5f);

        // Both get the same input, and the check below is exact equality, so the outputs must
        // match bit for bit.
        right.makeCopyOf (left);
        harness::process (processor, left);
        harness::process (restored, right);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                ASSERT_EQ (left.getSample (c, i), right.getSample (c, i)) << "block " << block;
    }
}

namespace
{
    /** Notes, for every change of one parameter, whether the processor said a
        state was being applied at that moment. */
    struct ApplyingWitness : juce::AudioProcessorValueTreeState::Listener
    {
        // Registers in the constructor and unregisters in the destructor, so a witness must be
        // destroyed before its processor; declared after the fixture's processor, it is.
        ApplyingWitness (HollvaneAudioProcessor& p, const char* id) : processor (p), parameterId (id)
        {
            processor.parameters.addParameterListener (parameterId, this);
        }

        ~ApplyingWitness() override { processor.parameters.removeParameterListener (parameterId, this); }

        // Records the flag as it stands when the listener is called, so a change made during a
        // restore reads true.
        void parameterChanged (const juce::String&, float) override { seen.push_back (processor.isApplyingState()); }

        HollvaneAudioProcessor& processor;
        juce::String parameterId;
        std::vector<bool> seen;
    };
} // namespace

TEST_F (StateBlobTest, ChangesArrivingFromARestoreOrAFactorySettingAreMarkedAsApplied)
{
    HollvaneAudioProcessor source (commonData.get());
    harness::setPlain (source, ParamIds::tiltA, 1.5f);
    const auto blob = blobOf (source);

    ApplyingWitness witness (processor, ParamIds::tiltA);
    EXPECT_FALSE (processor.isApplyingState());

    restore (processor, blob);
    // The restore changes tilt A once, marked as applied, and the flag is down again once
    // setStateInformation returns.
    ASSERT_EQ (witness.seen, std::vector<bool> { true });
    EXPECT_FALSE (processor.isApplyingState());

    // The user's own change afterwards is not marked.
    harness::setPlain (processor, ParamIds::tiltA, -2.0f);
    ASSERT_EQ (witness.seen.size(), 2u);
    EXPECT_FALSE (witness.seen.back());

    // The factory setting sets tilt A (to 1.5) as part of its pass.
    juce::String error;
    // The preset sets tilt A to 1.5, a change from -2, so the listener fires once more.
    ASSERT_TRUE (processor.loadFactoryPreset (0, 0, &error)) << error;
    ASSERT_EQ (witness.seen.size(), 3u);
    EXPECT_TRUE (witness.seen.back());
    EXPECT_FALSE (processor.isApplyingState());
}
