// Host states and preset files as a hostile or unlucky user hands them over:
// XML shaped to break the parser, values that are no numbers, and files
// that are no presets at all.

#include "engine/Parameters.h"
#include "engine/PresetLibrary.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "engine/StateXml.h"
#include "support/AudioFiles.h"
#include "support/ChildProcess.h"
#include "support/FreshHome.h"
#include "support/HostileXml.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "support/TwoIrProcessor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <limits>

using namespace hollvane;
using namespace hostile_xml;

namespace
{
    // Every file the tests write is at 48 kHz.
    constexpr double rate = 48000.0;

    /** The names of the files, hidden ones included, in one line. */
    juce::String namesOf (const juce::Array<juce::File>& files)
    {
        // Hidden files are included because the caller lists them, not because of any filter here.
        juce::StringArray names;

        for (const auto& f : files)
            names.add (f.getFileName());

        // A case-sensitive sort makes the joined line independent of the order the directory was
        // listed in.
        names.sort (false);
        return names.joinIntoString (" | ");
    }

    // Adds two helpers on top of the two-IR processor fixture, whose processor, scratch folder and
    // state() the tests use.
    class HostileStateTest : public TwoIrProcessorTest
    {
    protected:
        /** Hands the text over as a host state and as a preset file: the
            state is left as it was both times, and the preset load fails
            with the message. */
        void expectNoChangeAsStateOrPreset (const juce::String& text, const juce::String& presetError, const char* what)
        {
            const auto blob = blobOfText (text);
            // One snapshot serves both halves. The host-state load and the preset load must each
            // leave it unchanged.
            const auto before = state();
            processor.setStateInformation (blob.getData(), (int) blob.getSize());
            EXPECT_EQ (state(), before) << what;

            // The same preset file is overwritten by every call.
            const auto presetFile = files.get().getChildFile ("hostile.hvpreset");
            ASSERT_TRUE (presetFile.replaceWithText (text));
            juce::String error;
            EXPECT_FALSE (processor.loadPreset (presetFile, &error)) << what;
            EXPECT_EQ (error, presetError) << what;
            EXPECT_EQ (state(), before) << what;
        }

        // The current state as XML text. Tests use it as the valid document that hostile prefixes
        // are joined to.
        juce::String stateText()
        {
            const auto blob = state();
            // The state blob is XML in JUCE's binary wrapper, and getXmlFromBinary unwraps it.
            return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize())->toString();
        }
    };
} // namespace

TEST_F (HostileStateTest, XmlShapedToBreakTheParserIsRefusedAsStateAndAsPreset)
{
    const auto& dtd = selfNamingEntity;
    // Taken before any case runs, so it is the fixture's untouched state.
    const auto valid = stateText();

    struct Case { const char* what; juce::String text; };
    const Case cases[] = {
        { "a self-naming entity (45 bytes)", dtd + "<a b=\"&a;\"/>" },
        { "the same DTD before a valid state", dtd + valid },
        { "an entity naming a file", "<!DOCTYPE a [<!ENTITY e SYSTEM \"/etc/passwd\">]><HollvaneState x=\"&e;\"/>" },
        { "a document type before our own state", "<?xml version=\"1.0\"?>\n<!DOCTYPE HollvaneState>\n" + valid.fromFirstOccurrenceOf ("?>", false, false).trim() },
        { "a harmless entity", "<!DOCTYPE HollvaneState [<!ENTITY e \"x\">]><HollvaneState irA=\"&e;\"/>" },
        { "entities that expand ten to the tenth times", [] {
              // Each entity e_i holds ten references to e_(i−1), starting from e0 = "lol". So e10
              // would expand to 10^10 copies of "lol", or 3 × 10^10 characters.
              juce::String laughs ("<!DOCTYPE HollvaneState [<!ENTITY e0 \"lol\">");

              for (int i = 1; i <= 10; ++i)
                  laughs << "<!ENTITY e" << i << " \"" << juce::String::repeatedString ("&e" + juce::String (i - 1) + ";", 10) << "\">";

              return laughs + "]><HollvaneState irA=\"&e10;\"/>";
          }() },
        { "100,000 nested elements", nested (100000) },
        { "800,000 attributes", manyAttributes (800000) },
        // Constructs on which a scanner ahead of the parser would have to
        // agree with it to the byte: where a comment ends, where a closing
        // tag ends, what a closing tag that opens nothing does to a depth.
        { "a comment that ends at once for a scanner, before a self-naming entity (a preset)", commentHidingAnEntity ("HOLLVANE_PRESET") },
        { "the same as a state", commentHidingAnEntity ("HollvaneState") },
        { "a closing tag whose quotes hold 200,000 start tags", closingTagHidingNesting (200000) },
        { "the same inside a root", "<r>" + closingTagHidingNesting (200000) + "</r>" },
        { "a closing tag whose quotes hold 20,000 elements", "<r><c></c x=\"" + juce::String::repeatedString ("<b/>", 20000) + "\"></r>" },
        { "a closing tag whose quotes hold 20,000 attributes", "<r><c></c x=\"<b" + manyAttributes (20000).fromFirstOccurrenceOf (" ", true, false)
                                                                    .replaceCharacter ('"', '\'') + "\"></r>" },
        { "9,000 stray closing tags, then 9,000 levels", strayClosingTagsThenNesting (9000) },
        { "an instruction that ends at once for a scanner, holding 10,000 stray closing tags, then 10,000 levels",
          "<?>" + juce::String::repeatedString ("</x>", 10000) + "?>" + nested (10000) },
    };

    // The preset case to the byte, as it took a host down.
    EXPECT_EQ (commentHidingAnEntity ("HOLLVANE_PRESET").getNumBytesAsUTF8(), 77u);

    for (const auto& c : cases)
    {
        // The blob is built outside the child, so the child and the in-process checks see the same
        // bytes.
        const auto blob = blobOfText (c.text);

        // In a child first: a parser that recurses without end must fail
        // this case, not take the run down.
        const auto outcome = child_process::run ([&]
        {
            // Both ways in must refuse: the raw text through parseUntrustedXml and the wrapped
            // blob through xmlFromStateBlob.
            return parseUntrustedXml (c.text) == nullptr && xmlFromStateBlob (blob.getData(), (int) blob.getSize()) == nullptr;
        }, 20.0);

        EXPECT_TRUE (outcome.passed()) << c.what << ": " << outcome;

        // A case that crashed or hung the child is not repeated in this process, where it would
        // take the whole run down.
        if (outcome.passed())
            expectNoChangeAsStateOrPreset (c.text, "Invalid preset", c.what);
    }

    // Our own documents pass: the state, and a preset carrying it.
    EXPECT_NE (parseUntrustedXml (valid), nullptr);
    // A round trip through a real saved preset shows that the refusals are not simply refusing
    // everything.
    ASSERT_TRUE (processor.savePreset ("Kept", nullptr));
    EXPECT_TRUE (processor.loadPreset (presetsFolder().getChildFile ("Kept.hvpreset"), nullptr));
}

TEST_F (HostileStateTest, TheBoundsOnADocumentHoldAtTheirEdges)
{
    // A state is two levels and under a hundred names, a preset one element
    // of seven attributes: the bounds leave room for far more, and no more.
    struct Case { const char* what; juce::String text; bool accepted; };
    // Each bound is tried at its limit and one past it: depth 16, 10,000 nodes with the root and
    // CDATA text counted, and 10,000 attributes whether on one element or spread over many.
    const Case cases[] = {
        { "16 levels", nested (16), true },
        { "17 levels", nested (17), false },
        { "10,000 elements", manyElements (10000), true },
        { "10,001 elements", manyElements (10001), false },
        { "10,000 nodes, 9,999 of them text", "<r>" + juce::String::repeatedString ("<![CDATA[x]]>", 9999) + "</r>", true },
        { "10,001 nodes, 10,000 of them text", "<r>" + juce::String::repeatedString ("<![CDATA[x]]>", 10000) + "</r>", false },
        { "10,000 attributes on one element", manyAttributes (10000), true },
        { "10,001 attributes on one element", manyAttributes (10001), false },
        { "10,000 attributes over 100 elements", attributesOverElements (10000, 100), true },
        { "10,001 attributes over 101 elements", attributesOverElements (10001, 100), false },
    };

    for (const auto& c : cases)
    {
        const auto blob = blobOfText (c.text);
        const auto outcome = child_process::run ([&]
        {
            // Acceptance must match the expected result on both paths, so a bound that held on
            // only one path fails.
            return (parseUntrustedXml (c.text) != nullptr) == c.accepted
                && (xmlFromStateBlob (blob.getData(), (int) blob.getSize()) != nullptr) == c.accepted;
        }, 20.0);

        EXPECT_TRUE (outcome.passed()) << c.what << ": " << outcome;

        if (! outcome.passed())
            continue;

        // A document that is read is no preset of ours; one that is not, no XML.
        const auto presetFile = files.get().getChildFile ("edge.hvpreset");
        // One preset file is reused and rewritten for every case.
        ASSERT_TRUE (presetFile.replaceWithText (c.text));
        juce::String error;
        EXPECT_FALSE (processor.loadPreset (presetFile, &error)) << c.what;
        EXPECT_EQ (error, c.accepted ? "Not a Hollvane preset" : "Invalid preset") << c.what;
    }
}

TEST_F (HostileStateTest, ADocumentAsLargeAsTheLargestPresetIsReadAndOneByteMoreIsNot)
{
    // A comment pads an empty root to the size under test.
    const auto ofSize = [] (juce::int64 size)
    {
        // The head is 16 + 4 = 20 bytes and the tail 3. For a size S the padding is S − 23 bytes
        // of 'x'.
        const std::string head = "<HollvaneState/><!--", tail = "-->";
        std::string text = head;
        text.append ((size_t) size - head.size() - tail.size(), 'x');
        text += tail;
        // All the characters are ASCII, so the UTF-8 byte count of the string equals the requested
        // size.
        return juce::String (juce::CharPointer_UTF8 (text.data()), juce::CharPointer_UTF8 (text.data() + text.size()));
    };

    // Exactly the largest preset size, and one byte more.
    for (const auto size : { maxPresetFileBytes, maxPresetFileBytes + 1 })
    {
        const auto accepted = size == maxPresetFileBytes;
        const auto outcome = child_process::run ([&]
        {
            const auto text = ofSize (size);
            // The size check comes first, so a text of the wrong length cannot pass as a result
            // about the bound.
            return (juce::int64) text.getNumBytesAsUTF8() == size && (parseUntrustedXml (text) != nullptr) == accepted;
        }, 120.0);

        EXPECT_TRUE (outcome.passed()) << size << " bytes: " << outcome;
    }
}

TEST_F (HostileStateTest, TextAfterAProcessingInstructionInsideAnElementIsNoStateAndNoPreset)
{
    // Well-formed XML that no value tree can carry: read, then refused as a
    // state or preset, in bounded time.
    struct Case { const char* what; juce::String text; };
    // Both roots get the same payload: a processing instruction followed by text inside the
    // element.
    const Case cases[] = {
        { "a state", "<HollvaneState><?pi?>x</HollvaneState>" },
        { "a preset", "<HOLLVANE_PRESET formatVersion=\"1\"><?pi?>x</HOLLVANE_PRESET>" },
    };

    for (const auto& c : cases)
    {
        const auto blob = blobOfText (c.text);
        const auto outcome = child_process::run ([&]
        {
            const auto xml = xmlFromStateBlob (blob.getData(), (int) blob.getSize());
            // The XML must parse but give no valid value tree. The refusal then comes from the
            // tree step, not the parser.
            return xml != nullptr && ! valueTreeFromElement (*xml).isValid();
        }, 20.0);

        EXPECT_TRUE (outcome.passed()) << c.what << ": " << outcome;

        // The text is read as XML, so the preset error is "Not a Hollvane preset" rather than
        // "Invalid preset".
        if (outcome.passed())
            expectNoChangeAsStateOrPreset (c.text, "Not a Hollvane preset", c.what);
    }
}

TEST_F (HostileStateTest, AValueThatIsNoNumberFallsBackToTheParametersDefault)
{
    // The defaults, as the parameter table gives them.
    struct Case { const char* id; float defaultValue; };
    // These must match the parameter table, because the test compares against them exactly.
    const Case cases[] = { { "refine", 0.0f }, { "body", 0.0f }, { "harsh", 0.0f }, { "blend", 0.5f } };

    for (const auto& c : cases)
    {
        // Four spellings that are not finite numbers, the last differing from the first only in
        // case.
        for (const char* text : { "nan", "inf", "-inf", "NaN" })
        {
            const auto what = juce::String (c.id) + " = " + text;

            for (const bool asPreset : { false, true })
            {
                // Moves the parameter away from its default first (0.7 when the default is 0, 0.2
                // otherwise), so falling back to the default is visible.
                harness::setPlain (processor, c.id, c.defaultValue == 0.0f ? 0.7f : 0.2f);

                auto xml = juce::AudioProcessor::getXmlFromBinary (state().getData(), (int) state().getSize());
                // Finds the parameter's element by its id and puts the text where its number was.
                xml->getChildByAttribute ("id", c.id)->setAttribute ("value", text);
                juce::MemoryBlock edited;
                // Wraps the edited XML back into the binary form that setStateInformation and the
                // preset's state attribute expect.
                juce::AudioProcessor::copyXmlToBinary (*xml, edited);

                if (asPreset)
                {
                    // A minimal preset carrying the edited state as base-64, with no IR data.
                    juce::XmlElement preset ("HOLLVANE_PRESET");
                    preset.setAttribute ("formatVersion", "1");
                    preset.setAttribute ("name", "Odd");
                    preset.setAttribute ("state", edited.toBase64Encoding());
                    const auto file = files.get().getChildFile ("Odd.hvpreset");
                    ASSERT_TRUE (file.replaceWithText (preset.toString()));
                    // The preset still loads: a value that is not a number is replaced, not
                    // treated as a reason to refuse.
                    ASSERT_TRUE (processor.loadPreset (file, nullptr)) << what;
                }
                else
                {
                    processor.setStateInformation (edited.getData(), (int) edited.getSize());
                }

                // The live parameter must hold exactly the default.
                EXPECT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.defaultValue) << what << (asPreset ? " (preset)" : " (state)");
                const auto saved = juce::AudioProcessor::getXmlFromBinary (state().getData(), (int) state().getSize());
                // The state written afterwards must carry the default too, not the text that came
                // in.
                EXPECT_EQ (saved->getChildByAttribute ("id", c.id)->getStringAttribute ("value").getFloatValue(), c.defaultValue) << what;

                // The preset drops the slots it carries no IR for; put them back.
                if (asPreset)
                {
                    ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, false));
                    ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));
                }

                // Moves refine and body away from the values the cases left, then checks that the
                // output stays finite.
                harness::setPlain (processor, ParamIds::refine, 2.0f);
                harness::setPlain (processor, ParamIds::body, 0.5f);
                EXPECT_TRUE (harness::playsFiniteNoise (processor, 60)) << what;
            }
        }
    }
}

TEST_F (HostileStateTest, APresetThatIsNoRegularFileOrTooLargeIsRefusedWithoutReadingIt)
{
    // An earlier build embedded IR files of any size: a preset around a
    // 150 MiB recording is 210 MB of base-64. Its start and end as that build
    // wrote them, the middle left sparse: only the size is looked at.
    const auto earlierBuildsPreset = [this] (const juce::File& f)
    {
        // Real state and the opening of an irAData attribute, written as a text file.
        const juce::String start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<HOLLVANE_PRESET formatVersion=\"1\" name=\"Long take\"\r\n"
                                   "                 state=\"" + state().toBase64Encoding() + "\"\r\n                 irAData=\"157286400.";
        const juce::String end = "\"\r\n                 irAName=\"long take.wav\"/>\r\n";
        const off_t size = 210000000;
        ASSERT_TRUE (f.replaceWithText (start));
        // Extending with truncate leaves the middle as zero bytes without writing them. The length
        // leaves exactly enough room for the end.
        ASSERT_EQ (truncate (f.getFullPathName().toRawUTF8(), size - (off_t) end.length()), 0);
        ASSERT_TRUE (f.appendText (end));
        // Appending the end brings the file to exactly 210,000,000 bytes.
        ASSERT_EQ (f.getSize(), size);
    };

    struct Case { const char* what; std::function<void (const juce::File&)> make; const char* message; };
    const Case cases[] = {
        { "a link to /dev/zero", [] (auto& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); }, "Invalid preset" },
        { "a link to /dev/urandom", [] (auto& f) { ASSERT_TRUE (juce::File ("/dev/urandom").createSymbolicLink (f, true)); }, "Invalid preset" },
        { "a FIFO", [] (auto& f) { ASSERT_EQ (mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, "Invalid preset" },
        { "a sparse file past the largest preset", [] (auto& f) {
              // An empty file extended to one byte past the largest preset, so only its size can
              // refuse it.
              ASSERT_TRUE (f.create());
              ASSERT_EQ (truncate (f.getFullPathName().toRawUTF8(), (off_t) maxPresetFileBytes + 1), 0); },
          "Preset file is too large" },
        { "an earlier build's preset around a 150 MiB IR", earlierBuildsPreset, "Preset file is too large" },
    };

    for (const auto& c : cases)
    {
        // File names come from the case text, with slashes, spaces, commas and quotes turned into
        // underscores.
        const auto file = files.get().getChildFile (juce::String (c.what).replaceCharacters ("/ ,'", "____") + ".hvpreset");
        c.make (file);

        const auto outcome = child_process::run ([&]
        {
            juce::String error;
            // read must return no value and give the exact message. A link to an endless device or
            // a FIFO must be refused, not read.
            return ! PresetLibrary().read (file, &error).has_value() && error == c.message;
        }, 10.0, rlim_t { 1 } << 30);

        EXPECT_TRUE (outcome.passed()) << c.what << ": " << outcome;

        if (! outcome.passed())
            continue;

        // The same file then goes through the processor, which must give the same message and
        // leave the state as it was.
        const auto before = state();
        juce::String error;
        EXPECT_FALSE (processor.loadPreset (file, &error)) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        EXPECT_EQ (state(), before) << c.what;
        // Each case's file is removed once it has been checked.
        file.deleteFile();
    }
}

TEST_F (HostileStateTest, ASaveThatWouldEmbedAFileLargerThanAnyIrFailsWithoutReadingIt)
{
    // A WAV header for a few samples and a gigabyte behind it: the slot
    // plays the few samples, and a preset would carry the gigabyte.
    const auto big = files.get().getChildFile ("long take.wav");
    // A 24-bit WAV with a 4000-sample decaying IR, which is then extended to 1 GiB by truncate.
    audio_files::write (big, harness::decayingIr (4000, 1, 9), rate, 24);
    ASSERT_EQ (truncate (big.getFullPathName().toRawUTF8(), off_t { 1 } << 30), 0);
    // The slot loads, and the header's sample count decides what plays.
    ASSERT_TRUE (processor.loadIrFile (1, big, nullptr, false));

    const auto blob = state();
    const auto outcome = child_process::run ([&]
    {
        juce::String error;
        // Saving straight through the library with both slot paths must fail with the embedding
        // message.
        return ! PresetLibrary().save ("Big", blob, { irA.getFullPathName(), big.getFullPathName() }, &error)
            && error == "IR file too large to embed";
    }, 10.0, rlim_t { 1 } << 30);

    ASSERT_TRUE (outcome.passed()) << outcome;

    juce::String error;
    EXPECT_FALSE (processor.savePreset ("Big", &error));
    EXPECT_EQ (error, "IR file too large to embed");
    // A failed save leaves no preset file behind.
    EXPECT_FALSE (presetsFolder().getChildFile ("Big.hvpreset").exists());

    // A file within the bound still embeds whole.
    ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));
    // Once slot B holds irB again, the save goes through.
    EXPECT_TRUE (processor.savePreset ("Small", nullptr));
}

TEST_F (HostileStateTest, APresetWhoseEmbeddedIrTheLoaderRefusesChangesNothing)
{
    // Writes the IR as a file in the scratch folder and returns that file's bytes, for embedding.
    const auto bytesWritten = [this] (const juce::String& name, const juce::AudioBuffer<float>& ir, int bits)
    {
        const auto file = files.get().getChildFile (name);
        audio_files::write (file, ir, rate, bits);
        return bytesOf (file);
    };

    // A 2000-sample 32-bit float IR with sample 300 set to the given value.
    const auto floatIrWith = [&] (float value)
    {
        auto ir = harness::decayingIr (2000, 1, 5);
        ir.setSample (0, 300, value);
        return bytesWritten ("odd.wav", ir, 32);
    };

    auto cutFlac = bytesWritten ("whole.flac", harness::decayingIr (24000, 2, 6), 24);
    // Keeping only the first half of the FLAC bytes.
    cutFlac.setSize (cutFlac.getSize() / 2);

    const auto text = juce::String::repeatedString ("not a WAV file, ", 10);
    // Sixteen characters repeated ten times gives exactly 160 bytes.
    ASSERT_EQ (text.length(), 160);

    struct Case { const char* what; juce::MemoryBlock ir; const char* name; };
    const Case cases[] = {
        { "a float WAV with a NaN sample", floatIrWith (std::numeric_limits<float>::quiet_NaN()), "nan.wav" },
        { "a WAV with a sample of 2e6", floatIrWith (2.0e6f), "loud.wav" },
        { "a FLAC file cut in half", cutFlac, "cut.flac" },
        { "160 bytes of text", juce::MemoryBlock (text.toRawUTF8(), 160), "cab.wav" },
    };

    // A valid IR that goes into whichever slot is not refused in a case.
    const auto good = bytesWritten ("good.wav", harness::decayingIr (1500, 1, 7), 24);

    // The preset's own setting differs from what plays.
    harness::setPlain (processor, ParamIds::width, 40.0f);
    const auto presetState = state();
    // The preset sets width to 40 while 90 is playing, so any part of the preset that took effect
    // would show.
    harness::setPlain (processor, ParamIds::width, 90.0f);

    for (const auto& c : cases)
    {
        for (const int refusedSlot : { 0, 1 })
        {
            const auto what = juce::String (c.what) + (refusedSlot == 0 ? " in slot A" : " in slot B");

            juce::XmlElement xml ("HOLLVANE_PRESET");
            xml.setAttribute ("formatVersion", "1");
            xml.setAttribute ("name", "Refused");
            xml.setAttribute ("state", presetState.toBase64Encoding());

            // One slot gets the bad bytes and the other the good IR. The loop runs once with A
            // refused and once with B refused.
            for (const int slot : { 0, 1 })
            {
                const bool refused = slot == refusedSlot;
                xml.setAttribute (slot == 0 ? "irAData" : "irBData", (refused ? c.ir : good).toBase64Encoding());
                xml.setAttribute (slot == 0 ? "irAName" : "irBName", refused ? c.name : "good.wav");
            }

            const auto presetFile = files.get().getChildFile ("Refused.hvpreset");
            ASSERT_TRUE (presetFile.replaceWithText (xml.toString()));

            const auto before = state();
            const std::array slotsBefore { processor.getSlotInfo (0), processor.getSlotInfo (1) };
            // The cache folder listed as one sorted line, so any file added to it changes the
            // comparison.
            const auto cacheFiles = [] { return namesOf (presetIrCacheFolder().findChildFiles (juce::File::findFiles, false)); };
            const auto cacheBefore = cacheFiles();

            juce::String error;
            EXPECT_FALSE (processor.loadPreset (presetFile, &error)) << what;
            // Every kind of bad embedded IR gives the same message.
            EXPECT_EQ (error, "Embedded IR is damaged") << what;
            EXPECT_EQ (state(), before) << what;
            // Width stays at 90, so the preset's state was not applied before the IR check failed.
            EXPECT_EQ (processor.parameters.getRawParameterValue (ParamIds::width)->load(), 90.0f) << what;
            EXPECT_TRUE (processor.getSlotInfo (0) == slotsBefore[0]) << what;
            EXPECT_TRUE (processor.getSlotInfo (1) == slotsBefore[1]) << what;
            // Not even the good IR from the other slot is left in the cache.
            EXPECT_EQ (cacheFiles(), cacheBefore) << what;
        }
    }

    // The same preset with the good IR in both slots loads.
    juce::XmlElement xml ("HOLLVANE_PRESET");
    // Only the state and slot A are given. Slot B carries no IR.
    xml.setAttribute ("state", presetState.toBase64Encoding());
    xml.setAttribute ("irAData", good.toBase64Encoding());
    xml.setAttribute ("irAName", "good.wav");
    const auto presetFile = files.get().getChildFile ("Good.hvpreset");
    ASSERT_TRUE (presetFile.replaceWithText (xml.toString()));
    EXPECT_TRUE (processor.loadPreset (presetFile, nullptr));
    EXPECT_TRUE (processor.getSlotInfo (0).loaded);
    // A successful load applies the preset's width of 40.
    EXPECT_EQ (processor.parameters.getRawParameterValue (ParamIds::width)->load(), 40.0f);
}
