/*
 * Checks how the processor names, saves, lists and loads user presets, restores IRs embedded in
 * them into a cache folder, and writes and applies the built-in factory bank. The pure naming and
 * decoding rules are tested first as plain functions. The PresetTest fixture then gives each
 * file-based test its own FreshHome, a temporary folder for IR and preset files, and a processor
 * built on a separate common-data folder. Its helpers write IRs, read back the processor's saved
 * state, and build preset XML from the current state plus chosen attributes. Failure tests block
 * the file system or cap file size with withFileSizeLimit, then check the error text, the files
 * left behind and whether the state stayed as it was.
 */
#include "engine/FactoryBank.h"
#include "engine/Parameters.h"
#include "engine/IrFiles.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/FileSizeLimit.h"
#include "support/FreshHome.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace hollvane;

namespace
{
    // Sample rate for every IR written by writeIr and for the round-trip test's prepareToPlay
    // calls.
    constexpr double rate = 48000.0;

    /** A file at folder/name, built from the full path so that a name such as
        "~x" is taken literally. */
    juce::File literalChild (const juce::File& folder, const juce::String& name)
    {
        return juce::File (folder.getFullPathName() + "/" + name);
    }

    // Replaces the file with exactly this text. Deleting first means create starts from an empty
    // file, and the nullptr line-ending argument keeps the text's own line breaks. The ASSERTs in
    // this void helper end only the helper, not the calling test.
    void writeText (const juce::File& file, const juce::String& text)
    {
        file.deleteFile();
        ASSERT_TRUE (file.create());
        ASSERT_TRUE (file.appendText (text, false, false, nullptr));
    }

    // Keeps the array's own order; withExtension false is used to compare listed presets by their
    // bare names.
    juce::StringArray namesOf (const juce::Array<juce::File>& files, bool withExtension = true)
    {
        juce::StringArray names;

        for (const auto& f : files)
            names.add (withExtension ? f.getFileName() : f.getFileNameWithoutExtension());

        return names;
    }

    /** The files directly in a folder, by name; none when it is no folder. */
    juce::StringArray filesIn (const juce::File& folder)
    {
        if (! folder.isDirectory())
            return {};

        // Only files directly in the folder, not in subfolders. sort(false) is case-sensitive, so
        // the tests write their expected lists in that order.
        auto names = namesOf (folder.findChildFiles (juce::File::findFiles, false));
        names.sort (false);
        return names;
    }

    /** Every file anywhere below root lies directly in folder. */
    void expectEveryFileIn (const juce::File& root, const juce::File& folder)
    {
        // The search is recursive, so a file written anywhere under root, even in a nested folder,
        // fails the check and shows its full path.
        for (const auto& f : root.findChildFiles (juce::File::findFiles, true))
            EXPECT_EQ (f.getParentDirectory(), folder) << f.getFullPathName();
    }

    float rawValue (HollvaneAudioProcessor& p, const char* id)
    {
        // Reads the stored plain value, not the normalised one, which is why expectations use
        // plain units such as 7886 Hz or a width of 100.
        return p.parameters.getRawParameterValue (id)->load();
    }

    // Fixture for the file-based tests: each test gets its own home, its own temporary folders and
    // a new processor.
    class PresetTest : public testing::Test
    {
    protected:
        // Writes a decaying IR into the temporary files folder at rate. Tests vary length and seed
        // between slots and pass 24 bits for the AIFF case.
        juce::File writeIr (const juce::String& name, int length = 1000, juce::uint32 seed = 1, int bits = 32)
        {
            const auto file = files.get().getChildFile (name);
            audio_files::write (file, harness::decayingIr (length, 1, seed), rate, bits);
            return file;
        }

        // The processor's current saved state. Tests compare two of these to show that a failed
        // call left the state as it was.
        juce::MemoryBlock state()
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            return blob;
        }

        /** One attribute of the state the processor saves. */
        juce::String saved (const char* attribute)
        {
            const auto blob = state();
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            return xml->getStringAttribute (attribute);
        }

        /** Gives the processor a POST profile, as a project restored with one does. */
        void restoreProfile (float value)
        {
            // Round-trips the state through XML so that only postProfile changes: 192 copies of
            // value, joined with commas. The closing assert confirms the processor kept the
            // profile, which later tests expect a factory choice to clear.
            const auto blob = state();
            auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            juce::StringArray values;

            for (int i = 0; i < 192; ++i)
                values.add (juce::String (value));

            xml->setAttribute ("postProfile", values.joinIntoString (","));
            juce::MemoryBlock edited;
            juce::AudioProcessor::copyXmlToBinary (*xml, edited);
            processor.setStateInformation (edited.getData(), (int) edited.getSize());
            ASSERT_TRUE (saved ("postProfile").isNotEmpty());
        }

        /** A preset's text: the processor's state, then the given attributes. */
        juce::String presetText (std::initializer_list<std::pair<const char*, juce::String>> attributes,
                                 const char* tag = "HOLLVANE_PRESET")
        {
            // formatVersion, name and state come first. An attribute in attributes with one of
            // those names replaces that value in place, and any other attribute is appended after
            // them.
            juce::XmlElement xml (tag);
            xml.setAttribute ("formatVersion", "1");
            xml.setAttribute ("name", "Bad");
            xml.setAttribute ("state", state().toBase64Encoding());

            for (const auto& [name, value] : attributes)
                xml.setAttribute (name, value);

            return xml.toString();
        }

        juce::File writePreset (const juce::String& fileName, const juce::String& text)
        {
            // Goes through literalChild so a file name such as "~Evil.hvpreset" lands in the files
            // folder rather than being read as a home path.
            const auto file = literalChild (files.get(), fileName);
            writeText (file, text);
            return file;
        }

        // The preset and cache folders the tests check lie under this home, as the
        // expectEveryFileIn checks require.
        FreshHome home;
        TempFolder files, commonData;
        // Members are built in declaration order, so commonData's folder already exists when its
        // path is passed to the processor.
        HollvaneAudioProcessor processor { commonData.get() };
    };
} // namespace

//==============================================================================
TEST (PresetRules, CacheNamesKeepAudioExtensionsAndCannotNameAnotherFolder)
{
    const juce::File lead ("/presets/Lead.hvpreset");

    // Each row gives a preset file, a slot, an embedded IR name and the expected cache name. Slot
    // 0 gives "_A_", and both 1 and 7 give "_B_". Audio extensions keep their case, "cab.txt"
    // gains ".wav", and an empty name becomes IR_A or IR_B. Slashes, backslashes, ':' and '?' are
    // dropped, so "../../x.wav" keeps only its dots: "....x.wav".
    struct Case { juce::File preset; int slot; const char* embedded; const char* expected; };
    const Case cases[] = {
        { lead, 0, "Room 1.wav",     "Lead_A_Room 1.wav" },
        { lead, 1, "cab.AIFF",       "Lead_B_cab.AIFF" },
        { lead, 7, "cab.aif",        "Lead_B_cab.aif" },
        { lead, 0, "cab.Wav",        "Lead_A_cab.Wav" },
        { lead, 0, "cab.txt",        "Lead_A_cab.txt.wav" },
        { lead, 0, "",               "Lead_A_IR_A.wav" },
        { lead, 1, "",               "Lead_B_IR_B.wav" },
        { lead, 0, "../../x.wav",    "Lead_A_....x.wav" },
        { lead, 0, "/etc/x.wav",     "Lead_A_etcx.wav" },
        { lead, 0, "..\\..\\x.wav",  "Lead_A_....x.wav" },
        { juce::File ("/p/a:b?.hvpreset"), 0, "c", "ab_A_c.wav" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (presetIrCacheName (c.preset, c.slot, c.embedded), c.expected) << c.embedded;

    // fileDirectlyIn keeps names that begin with a tilde or with dots as plain children of the
    // folder. It returns an empty File for a name that is empty, is "." or "..", or contains
    // either separator.
    const juce::File folder ("/cache");
    EXPECT_EQ (fileDirectlyIn (folder, "~x_A_y.wav").getFullPathName(), "/cache/~x_A_y.wav");
    EXPECT_EQ (fileDirectlyIn (folder, "..x.wav").getFullPathName(), "/cache/..x.wav");

    for (const auto* name : { "", ".", "..", "a/b.wav", "a\\b.wav" })
        EXPECT_EQ (fileDirectlyIn (folder, name), juce::File()) << name;
}

TEST (PresetRules, NamesThatFitKeepTheirFormAndLongerOnesAreCutToFit)
{
    // These lambdas build names of known byte length: one byte for each x or c, and three for each
    // euro in UTF-8.
    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const auto c = [] (int n) { return juce::String::repeatedString ("c", n); };
    const juce::String euro (juce::CharPointer_UTF8 ("\xe2\x82\xac"));
    const auto euros = [&] (int n) { return juce::String::repeatedString (euro, n); };

    // Preset file names are limited to 255 bytes, with ".hvpreset" counted. 82 euros take 246 + 9
    // = 255 bytes, while 83 would take 258, so they are cut to 82. Plain text past 128 characters
    // is cut to 128. A name left with nothing legal, or with only a space, gives an empty string.
    const std::pair<juce::String, juce::String> presetFiles[] = {
        { "Lead", "Lead.hvpreset" },              { "A:B?C", "ABC.hvpreset" },
        { "...", "....hvpreset" },                { x (200), x (128) + ".hvpreset" },
        { euros (82), euros (82) + ".hvpreset" }, { euros (83), euros (82) + ".hvpreset" },
        { "???", "" },                            { "? ?", "" },
    };

    for (const auto& [name, fileName] : presetFiles)
        EXPECT_EQ (presetFileName (name), fileName) << name;

    // Cache names within 255 bytes are exactly preset + "_A_" + IR.
    const auto fits = presetIrCacheName (juce::File ("/p/" + x (124) + ".hvpreset"), 0, c (124) + ".wav");
    // 124 + 3 + 124 + 4 = 255 bytes, the largest total that is kept whole.
    EXPECT_EQ (fits, x (124) + "_A_" + c (124) + ".wav");

    // Past them, the IR's name keeps its extension and at most 120 bytes,
    // and the preset's part takes what room is left beside a hash.
    const auto cut = presetIrCacheName (juce::File ("/p/" + x (125) + ".hvpreset"), 1, c (124) + ".AIFF");
    // Uncut, this would be 125 + 3 + 129 = 257 bytes. The IR part is cut to c(115) + ".AIFF" = 120
    // bytes, leaving 255 − 120 − 3 = 132 for the preset part: 123 x's, a tilde and 8 further
    // bytes.
    EXPECT_EQ (cut.getNumBytesAsUTF8(), 255u) << cut;
    EXPECT_TRUE (cut.startsWith (x (123) + "~")) << cut;
    EXPECT_TRUE (cut.endsWith ("_B_" + c (115) + ".AIFF")) << cut;

    // 82 euros already fill the preset-file limit, so adding "_A_cab.wav" forces a cut. The check
    // allows fewer than 255 bytes because cutting whole three-byte characters cannot always reach
    // 255 exactly.
    const auto euroCut = presetIrCacheName (juce::File ("/p/" + euros (82) + ".hvpreset"), 0, "cab.wav");
    EXPECT_LE (euroCut.getNumBytesAsUTF8(), 255u) << euroCut;
    EXPECT_TRUE (euroCut.endsWith ("_A_cab.wav")) << euroCut;

    // Presets that differ only where their names were cut still get files of their own.
    const auto other = presetIrCacheName (juce::File ("/p/" + x (124) + "y.hvpreset"), 1, c (124) + ".AIFF");
    // other shares cut's first 123 x's and differs only past the cut point, so only the hash can
    // tell the two names apart.
    EXPECT_NE (other, cut);
    EXPECT_EQ (other.getNumBytesAsUTF8(), 255u);
}

TEST (PresetRules, Base64IsJucesOwnFormAndACountMustFitItsData)
{
    juce::MemoryBlock original;
    // Ten bytes that include zero and high byte values, so the round trip is checked on more than
    // plain text.
    original.append ("\x00\x01\xfe\xff hello", 10);

    juce::MemoryBlock decoded;
    // toBase64Encoding writes JUCE's count-dot-data form, and decodeBase64 must read it back byte
    // for byte.
    ASSERT_TRUE (decodeBase64 (original.toBase64Encoding(), decoded));
    EXPECT_EQ (decoded, original);

    struct Case { const char* text; bool accepted; };
    // Four base64 characters carry 24 bits, so "3.AAAA" fits, while "4.AAAA" asks for more than
    // the data holds. "0." is accepted as zero bytes. Text without a count, with an empty count,
    // with a sign or with a leading space fails, as do a count far past the data and one too large
    // for 32 bits.
    const Case cases[] = {
        { "0.", true }, { "3.AAAA", true }, { "4.AAAA", false }, { "", false }, { "AAAA", false },
        { ".AAAA", false }, { "-1.AAAA", false }, { " 3.AAAA", false }, { "999999999.AAAA", false },
        { "99999999999.AAAA", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decodeBase64 (c.text, decoded), c.accepted) << c.text;
}

TEST (PresetRules, FactoryDisplayNamesDropFolderAndExtensionAndTrim)
{
    // Display names take the part after the last backslash, drop one extension and trim spaces:
    // "AZURE .wav" gives "AZURE", and " .wav" trims to empty. The dot in "dir.d\\plain" lies in
    // the folder part, so it is not taken as an extension.
    const std::pair<const char*, const char*> cases[] = {
        { "AZURE .wav", "AZURE" }, { "BLACK.WAV", "BLACK" }, { "dir\\x.y.wav", "x.y" },
        { "dir.d\\plain", "plain" }, { "plain", "plain" }, { " .wav", "" },
    };

    for (const auto& [fileName, expected] : cases)
        EXPECT_EQ (factoryDisplayName (fileName), expected) << fileName;
}

//==============================================================================
TEST_F (PresetTest, SavedFileIsDeclaredUtf8XmlWithCrLfAndItsAttributesInOrder)
{
    const auto ir = writeIr ("Room 1.wav");
    ASSERT_TRUE (processor.loadIrFile (0, ir, nullptr, false));

    // A sentinel value: a successful save must leave the error text untouched.
    juce::String error = "untouched";
    ASSERT_TRUE (processor.savePreset ("  Lead  ", &error));
    EXPECT_EQ (error, "untouched");

    // The surrounding spaces of "  Lead  " are trimmed before the file name is made.
    const auto file = presetsFolder().getChildFile ("Lead.hvpreset");
    ASSERT_TRUE (file.existsAsFile());

    const auto bytes = bytesOf (file);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());

    // The file must begin with the UTF-8 declaration, then a blank CRLF line, then the root tag
    // and its attributes.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<HOLLVANE_PRESET ")) << text.substring (0, 80);

    // Every LF must follow a CR and every CR must come before an LF, so no bare line ending of
    // either kind appears.
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n')
        {
            ASSERT_EQ (text[i - 1], '\r') << "line feed at " << i;
        }

        if (text[i] == '\r')
        {
            ASSERT_EQ (text[i + 1], '\n') << "carriage return at " << i;
        }
    }

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // No child elements: the whole preset, IR data included, lives in attributes of the root.
    EXPECT_EQ (xml->getNumChildElements(), 0);

    juce::StringArray order;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        order.add (xml->getAttributeName (i));

    // Slot B holds no IR, so irBData and irBName are absent and slot A's pair follows state.
    // irAData holds the IR file's own bytes, not decoded samples.
    EXPECT_EQ (order, juce::StringArray ({ "formatVersion", "name", "state", "irAData", "irAName" }));
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "1");
    EXPECT_EQ (xml->getStringAttribute ("name"), "Lead");
    EXPECT_EQ (xml->getStringAttribute ("state"), state().toBase64Encoding());
    EXPECT_EQ (xml->getStringAttribute ("irAData"), bytesOf (ir).toBase64Encoding());
    EXPECT_EQ (xml->getStringAttribute ("irAName"), "Room 1.wav");

    // Exactly JUCE's default text form of the element, wrapping included.
    EXPECT_EQ (text, xml->toString());
}

TEST_F (PresetTest, NamesAreTrimmedAndLoseIllegalCharactersOnlyInTheFileName)
{
    // A name with non-ASCII letters and a symbol, which must reach the file name unchanged.
    const juce::String accented (juce::CharPointer_UTF8 ("L\xc3\xa4uft \xe2\x9c\x93"));

    struct Case { juce::String name; juce::String fileName; juce::String storedName; };
    // Each row gives the requested name, the file it must produce and the name stored inside. Only
    // the file name loses characters such as ':', '?', '<', '|', '"', '*' and '/'. The stored name
    // keeps everything except the surrounding spaces.
    const Case cases[] = {
        { "  Lead  ",          "Lead.hvpreset",           "Lead" },
        { "A:B?C",             "ABC.hvpreset",            "A:B?C" },
        { "Crunch <2>|\"x\"*", "Crunch 2x.hvpreset",      "Crunch <2>|\"x\"*" },
        { "../../up",          "....up.hvpreset",         "../../up" },
        { "~root",             "~root.hvpreset",          "~root" },
        { accented,            accented + ".hvpreset",    accented },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (processor.savePreset (c.name, nullptr)) << c.name;

        // literalChild keeps "~root.hvpreset" from being read as a home path during the check.
        const auto file = literalChild (presetsFolder(), c.fileName);
        ASSERT_TRUE (file.existsAsFile()) << c.fileName;
        EXPECT_EQ (juce::parseXML (file)->getStringAttribute ("name"), c.storedName);
    }

    // Nothing was written anywhere but the preset folder.
    expectEveryFileIn (home.get(), presetsFolder());

    // A tilde name must not have been resolved against the working folder either.
    EXPECT_FALSE (literalChild (juce::File::getCurrentWorkingDirectory(), "~root.hvpreset").exists());
    // Each of the six rows produced its own file, and none overwrote another.
    EXPECT_EQ (processor.listUserPresets().size(), (int) std::size (cases));
}

TEST_F (PresetTest, SaveFailuresSayWhyAndWriteNothing)
{
    // obstruct runs inside the row's fresh home before the save, to make the preset folder or the
    // preset file path unusable.
    struct Case { const char* what; std::function<void()> obstruct; const char* name; const char* message; };
    // A file where the folder should be fails while creating the folder, and a folder named
    // Lead.hvpreset fails while writing. Names with nothing legal in them get the general message
    // rather than the empty-name one, because they are only empty once their illegal characters
    // are gone.
    const Case cases[] = {
        { "empty name",        [] {}, "",      "Preset name is empty" },
        { "only spaces",       [] {}, "   ",   "Preset name is empty" },
        { "folder is a file",  [] { writeText (presetsFolder(), "in the way"); }, "Lead", "Could not create preset folder" },
        { "file is a folder",  [] { presetsFolder().getChildFile ("Lead.hvpreset").getChildFile ("keep").create(); },
                               "Lead", "Could not save preset" },
        { "nothing legal in the name", [] {}, "???", "Could not save preset" },
        { "nothing visible left",      [] {}, " ?\" * ", "Could not save preset" },
    };

    for (const auto& c : cases)
    {
        const FreshHome rowHome;
        c.obstruct();
        // A snapshot of every file and folder under the row's home, compared after the failed save
        // to show nothing was added or removed.
        const auto before = rowHome.get().findChildFiles (juce::File::findFilesAndDirectories, true);

        juce::String error;
        EXPECT_FALSE (processor.savePreset (c.name, &error)) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        EXPECT_EQ (rowHome.get().findChildFiles (juce::File::findFilesAndDirectories, true), before) << c.what;
    }

    // A null error pointer must still give false for an empty name.
    EXPECT_FALSE (processor.savePreset ("", nullptr));
}

TEST_F (PresetTest, ASaveThatDoesNotFitTheDiskKeepsTheEarlierPreset)
{
    // An IR of 80 kB makes a preset of about 110 kB, more than the limit.
    ASSERT_TRUE (processor.loadIrFile (0, writeIr ("Big.wav", 20000, 4), nullptr, false));

    // Rows with and without an earlier preset on disk. The failed save must leave the old file
    // byte for byte, or leave no file at all.
    for (const bool earlierPreset : { true, false })
    {
        const FreshHome rowHome;
        const auto file = presetsFolder().getChildFile ("Lead.hvpreset");
        juce::MemoryBlock earlier;

        if (earlierPreset)
        {
            ASSERT_TRUE (processor.savePreset ("Lead", nullptr));
            earlier = bytesOf (file);
            // Confirms the earlier preset really is larger than the 65536-byte limit used below,
            // so the next save cannot fit.
            ASSERT_GT (earlier.getSize(), 100000u);
        }

        // Width differs from the saved preset, so the attempted save would write different bytes.
        // Finding the earlier bytes afterwards shows the old file was kept, not rewritten.
        harness::setPlain (processor, ParamIds::width, earlierPreset ? 30.0f : 60.0f);

        juce::String error;
        // The limit is well under the roughly 110 kB this preset needs.
        EXPECT_FALSE (withFileSizeLimit (65536, [&] { return processor.savePreset ("Lead", &error); })) << earlierPreset;
        EXPECT_EQ (error, "Could not save preset") << earlierPreset;
        EXPECT_EQ (filesIn (presetsFolder()), earlierPreset ? juce::StringArray ({ "Lead.hvpreset" }) : juce::StringArray())
            << earlierPreset;

        if (earlierPreset)
        {
            EXPECT_EQ (bytesOf (file), earlier);
        }
    }
}

TEST_F (PresetTest, EveryNameEitherSavesAPresetThatListsAndLoadsOrWritesNothing)
{
    // The longest legal IR file name: JUCE's legal-name rule keeps 128
    // characters, so with a long preset name the cache name would pass the
    // file system's 255 bytes.
    const auto longIrName = juce::String::repeatedString ("c", 124) + ".wav";
    ASSERT_TRUE (processor.loadIrFile (0, writeIr (longIrName), nullptr, false));
    // Both slots hold IRs, so every preset that loads must restore two cache files, each with a
    // name of at most 255 bytes.
    ASSERT_TRUE (processor.loadIrFile (1, writeIr ("cab.wav"), nullptr, false));

    const auto x = [] (int n) { return juce::String::repeatedString ("x", n); };
    const juce::String euro (juce::CharPointer_UTF8 ("\xe2\x82\xac"));
    const juce::String smile (juce::CharPointer_UTF8 ("\xf0\x9f\x98\x80"));

    struct Case { const char* what; juce::String name; juce::String listedAs; };
    // listedAs is the name the list must show. 124 x's leave 124 + 3 + 128 = 255 bytes for slot
    // A's cache name. 200 x's are cut to 128, and 128 euros to 82 (246 + 9 = 255 bytes). 70
    // four-byte characters are cut to 61 (244 + 9 = 253), since 62 would need 257. An empty
    // listedAs marks a name that must fail.
    const Case cases[] = {
        { "the longest whose cache name fits", x (124),                                   x (124) },
        { "past the legal length",             x (200),                                   x (128) },
        { "128 characters of 3 bytes",         juce::String::repeatedString (euro, 128),  juce::String::repeatedString (euro, 82) },
        { "4-byte characters",                 juce::String::repeatedString (smile, 70),  juce::String::repeatedString (smile, 61) },
        { "dots only",                         "...",                                     "..." },
        { "a leading dot",                     ".hidden",                                 ".hidden" },
        { "nothing legal",                     "???",                                     {} },
        { "nothing visible",                   "? *",                                     {} },
    };

    for (const auto& c : cases)
    {
        const FreshHome rowHome;

        juce::String error;
        const bool saved = processor.savePreset (c.name, &error);
        const auto listed = processor.listUserPresets();

        // Failed rows must write nothing at all, not even the preset folder.
        if (c.listedAs.isEmpty())
        {
            EXPECT_FALSE (saved) << c.what;
            EXPECT_EQ (error, "Could not save preset") << c.what;
            EXPECT_TRUE (rowHome.get().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty()) << c.what;
            continue;
        }

        ASSERT_TRUE (saved) << c.what << ": " << error;
        ASSERT_EQ (listed.size(), 1) << c.what;
        EXPECT_EQ (listed[0].getFileNameWithoutExtension(), c.listedAs) << c.what;
        // The stored name is the requested one in full, even when the file name was cut.
        EXPECT_EQ (juce::parseXML (listed[0])->getStringAttribute ("name"), c.name) << c.what;

        // A second processor loads the preset. The IRs it reports must sit in the cache folder,
        // not at their original paths.
        HollvaneAudioProcessor other (commonData.get());
        ASSERT_TRUE (other.loadPreset (listed[0], &error)) << c.what << ": " << error;

        for (const int slot : { 0, 1 })
        {
            const auto info = other.getSlotInfo (slot);
            EXPECT_TRUE (info.loaded) << c.what << ", slot " << slot;
            EXPECT_EQ (juce::File (info.fullPath).getParentDirectory(), presetIrCacheFolder()) << c.what;
            EXPECT_LE (info.fileName.getNumBytesAsUTF8(), 255u) << c.what;
        }
    }
}

TEST_F (PresetTest, LoadFailuresSayWhyAndChangeOnlyTheCacheFilesOfEarlierSlots)
{
    const auto ir = writeIr ("Room.wav");
    ASSERT_TRUE (processor.loadIrFile (0, ir, nullptr, false));
    const auto goodIr = bytesOf (ir).toBase64Encoding();
    // The state before any row runs; every failure must leave the state equal to it.
    const auto before = state();

    juce::MemoryBlock notABlob;
    notABlob.append ("hello, world", 12);

    // preset and withState return makers that write Bad.hvpreset only when a row runs, after the
    // cache folder has been cleared.
    const auto preset = [this] (const juce::String& text) { return [this, text] { return writePreset ("Bad.hvpreset", text); }; };
    const auto withState = [&] (const juce::String& stateText) { return preset ("<HOLLVANE_PRESET state=\"" + stateText + "\"/>"); };

    // About 80 kB of IR data (20000 samples of 4 bytes), far above the 32768-byte limit of the
    // last row.
    const auto bigIr = bytesOf (writeIr ("Big.wav", 20000, 2)).toBase64Encoding();

    // cached lists the cache files a row must leave behind. fileSizeLimit 0 is used by rows that
    // run without a limit.
    struct Case { const char* what; std::function<juce::File()> file; const char* message; juce::StringArray cached; rlim_t fileSizeLimit = 0; };
    // Rows go from a missing file, through unreadable XML, a wrong root, a bad state and damaged
    // embedded IRs, to cache files that cannot be written. Text that fails to decode is "damaged",
    // and decoded bytes that are no state are "invalid". "0." decodes to no bytes, so it counts as
    // invalid, not damaged.
    const Case cases[] = {
        { "no file at all",        [] { return juce::File(); },                           "Preset file not found", {} },
        { "a missing file",        [this] { return files.get().getChildFile ("none.hvpreset"); }, "Preset file not found", {} },
        { "a folder",              [this] { const auto d = files.get().getChildFile ("d.hvpreset"); d.createDirectory(); return d; },
                                   "Preset file not found", {} },
        { "not XML",               preset ("this is not XML"),                            "Invalid preset", {} },
        { "an empty file",         preset (""),                                           "Invalid preset", {} },
        { "a name XML forbids",    preset ("<HOLLVANE_PRESET 1st=\"x\"/>"),               "Invalid preset", {} },
        { "a tag XML forbids",     preset ("<-HOLLVANE_PRESET/>"),                        "Invalid preset", {} },
        { "another root element",  preset (presetText ({}, "OTHER_PRESET")),              "Not a Hollvane preset", {} },
        { "text in the root",      preset ("<HOLLVANE_PRESET>text</HOLLVANE_PRESET>"),   "Not a Hollvane preset", {} },
        { "no state",              preset ("<HOLLVANE_PRESET formatVersion=\"1\"/>"),    "Preset state is damaged", {} },
        { "an empty state",        withState (""),                                        "Preset state is damaged", {} },
        { "a state without count", withState ("AAAA"),                                    "Preset state is damaged", {} },
        { "a count beyond data",   withState ("999999999.AAAA"),                          "Preset state is damaged", {} },
        { "a negative count",      withState ("-1.AAAA"),                                 "Preset state is damaged", {} },
        { "bytes that are no blob", withState (notABlob.toBase64Encoding()),              "Preset state is invalid", {} },
        { "no bytes",              withState ("0."),                                      "Preset state is invalid", {} },
        { "damaged IR A",          preset (presetText ({ { "irAData", "nonsense" }, { "irAName", "Room.wav" } })),
                                   "Embedded IR is damaged", {} },
        { "empty IR A",            preset (presetText ({ { "irAData", "0." }, { "irAName", "Room.wav" } })),
                                   "Embedded IR is damaged", {} },
        { "damaged IR B",          preset (presetText ({ { "irAData", goodIr }, { "irAName", "Room.wav" }, { "irBData", "5.x" } })),
                                   "Embedded IR is damaged", {} },
        { "cache is a file",       [&] { writeText (presetIrCacheFolder(), "in the way");
                                         // A file in place of the cache folder stops the first IR
                                         // from being written.
                                         return writePreset ("Bad.hvpreset", presetText ({ { "irAData", goodIr } })); },
                                   "Could not create preset IR cache", {} },
        { "IR B cannot be written", [&] { presetIrCacheFolder().getChildFile ("Bad_B_Cab.wav").getChildFile ("keep").create();
                                          // Bad_B_Cab.wav was just made a folder, so slot A's
                                          // cache file is written but slot B's cannot be. A's file
                                          // stays, while the processor state is left unchanged.
                                          return writePreset ("Bad.hvpreset", presetText ({ { "irAData", goodIr }, { "irAName", "Room.wav" },
                                                                                            { "irBData", goodIr }, { "irBName", "Cab.wav" } })); },
                                   "Could not restore embedded IR", { "Bad_A_Room.wav" } },
        { "IR B does not fit the disk", preset (presetText ({ { "irAData", goodIr }, { "irAName", "Room.wav" },
                                                               { "irBData", bigIr }, { "irBName", "Big.wav" } })),
                                   "Could not restore embedded IR", {}, 32768 },
    };

    for (const auto& c : cases)
    {
        // Clearing the cache first lets each row's cached list be compared exactly.
        presetIrCacheFolder().deleteRecursively();
        const auto file = c.file();

        juce::String error;
        EXPECT_FALSE (withFileSizeLimit (c.fileSizeLimit, [&] { return processor.loadPreset (file, &error); })) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        EXPECT_EQ (state(), before) << c.what;
        EXPECT_EQ (filesIn (presetIrCacheFolder()), c.cached) << c.what;
    }

    EXPECT_FALSE (processor.loadPreset ({}, nullptr));
}

TEST_F (PresetTest, ASlotWithoutItsIrInThePresetIsEmptiedOnLoad)
{
    const auto irA = writeIr ("cab A.wav", 1000, 1);
    const auto irB = writeIr ("cab B.wav", 800, 2);

    // Saved with slot B empty, loaded while B holds an IR.
    ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, false));
    ASSERT_TRUE (processor.savePreset ("Only A", nullptr));
    ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));

    const auto onlyA = presetsFolder().getChildFile ("Only A.hvpreset");
    // An empty slot leaves out both B attributes rather than saving them empty.
    EXPECT_FALSE (juce::parseXML (onlyA)->hasAttribute ("irBData"));
    EXPECT_FALSE (juce::parseXML (onlyA)->hasAttribute ("irBName"));

    ASSERT_TRUE (processor.loadPreset (onlyA, nullptr));
    // Loading fills A from the cache and empties B, even though B held an IR before the load.
    EXPECT_EQ (processor.getSlotInfo (0).fullPath, presetIrCacheFolder().getChildFile ("Only A_A_cab A.wav").getFullPathName());
    EXPECT_TRUE (processor.getSlotInfo (0).loaded);
    EXPECT_EQ (processor.getSlotInfo (1).fullPath, "");
    EXPECT_FALSE (processor.getSlotInfo (1).loaded);

    // Saved while slot A's file had gone: A is left out and emptied on load.
    ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, false));
    ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));
    // Deleting A's file before saving makes the save leave A out while still succeeding.
    ASSERT_TRUE (irA.deleteFile());
    ASSERT_TRUE (processor.savePreset ("A gone", nullptr));

    const auto aGone = presetsFolder().getChildFile ("A gone.hvpreset");
    EXPECT_FALSE (juce::parseXML (aGone)->hasAttribute ("irAData"));

    ASSERT_TRUE (processor.loadPreset (aGone, nullptr));
    EXPECT_EQ (processor.getSlotInfo (0).fullPath, "");
    EXPECT_EQ (processor.getSlotInfo (1).fullPath, presetIrCacheFolder().getChildFile ("A gone_B_cab B.wav").getFullPathName());
}

TEST_F (PresetTest, LoadingTwiceRewritesTheSameCacheFilesAndGivesTheSameState)
{
    const auto irA = writeIr ("cab A.wav", 1000, 1);
    const auto irB = writeIr ("cab B.aiff", 800, 2, 24);
    // Slot A gets true as the last loadIrFile argument and B gets false. After the preset round
    // trip, this shows as irAAbsolute "1" and irBAbsolute "0".
    ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, true));
    ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));
    harness::setPlain (processor, ParamIds::width, 40.0f);
    ASSERT_TRUE (processor.savePreset ("Twice", nullptr));

    // Width and slot A are changed after saving, so the load must restore both.
    harness::setPlain (processor, ParamIds::width, 90.0f);
    processor.clearSlot (0);

    const auto preset = presetsFolder().getChildFile ("Twice.hvpreset");
    ASSERT_TRUE (processor.loadPreset (preset, nullptr));
    const auto first = state();
    const auto cachedA = presetIrCacheFolder().getChildFile ("Twice_A_cab A.wav");
    const auto cachedB = presetIrCacheFolder().getChildFile ("Twice_B_cab B.aiff");
    // Each cache file holds the IR file's exact bytes, whatever its format or bit depth.
    EXPECT_EQ (bytesOf (cachedA), bytesOf (irA));
    EXPECT_EQ (bytesOf (cachedB), bytesOf (irB));

    // A's cache file is spoilt before the second load, which must write the embedded bytes again
    // rather than keep what is there.
    writeText (cachedA, "spoilt");
    ASSERT_TRUE (processor.loadPreset (preset, nullptr));

    EXPECT_EQ (state(), first);
    EXPECT_EQ (bytesOf (cachedA), bytesOf (irA));
    // No extra files: the second load writes the same two names again.
    EXPECT_EQ (filesIn (presetIrCacheFolder()), juce::StringArray ({ "Twice_A_cab A.wav", "Twice_B_cab B.aiff" }));
    EXPECT_EQ (rawValue (processor, ParamIds::width), 40.0f);
    EXPECT_EQ (saved ("irAAbsolute"), "1");
    EXPECT_EQ (saved ("irBAbsolute"), "0");
}

TEST_F (PresetTest, EmbeddedNamesCannotReachOutsideTheCacheFolder)
{
    const auto goodIr = bytesOf (writeIr ("Room.wav")).toBase64Encoding();

    struct Case { const char* presetFile; const char* embedded; const char* cached; };
    // Separators in embedded names are dropped, so no name climbs out of the cache folder. ".."
    // only gains ".wav", giving "Evil_A_...wav". A preset file starting with a tilde gives a cache
    // name that starts with one, kept literal.
    const Case cases[] = {
        { "Evil.hvpreset",  "../../x.wav",    "Evil_A_....x.wav" },
        { "Evil.hvpreset",  "/etc/x.wav",     "Evil_A_etcx.wav" },
        { "Evil.hvpreset",  "..\\..\\x.wav",  "Evil_A_....x.wav" },
        { "Evil.hvpreset",  "..",             "Evil_A_...wav" },
        { "~Evil.hvpreset", "x.wav",          "~Evil_A_x.wav" },
    };

    for (const auto& c : cases)
    {
        const auto preset = writePreset (c.presetFile, presetText ({ { "irAData", goodIr }, { "irAName", c.embedded } }));

        ASSERT_TRUE (processor.loadPreset (preset, nullptr)) << c.embedded;
        EXPECT_EQ (processor.getSlotInfo (0).fullPath, literalChild (presetIrCacheFolder(), c.cached).getFullPathName());
        EXPECT_TRUE (processor.getSlotInfo (0).loaded) << c.embedded;
    }

    // Nothing under the home lies outside the cache folder.
    expectEveryFileIn (home.get(), presetIrCacheFolder());

    EXPECT_FALSE (juce::File ("/etc/x.wav").exists());
    EXPECT_FALSE (literalChild (juce::File::getCurrentWorkingDirectory(), "~Evil_A_x.wav").exists());
}

TEST_F (PresetTest, EmbeddedIrGoesThroughTheBoundedReader)
{
    // A WAV whose data chunk claims about two gigabytes.
    auto wav = bytesOf (writeIr ("Huge.wav", 1000, 3));
    // Finds the "data" chunk tag. The 4 bytes after it hold the chunk size, which is overwritten
    // with 0x7ffffff0 in little-endian order, as WAV stores it, on any host.
    const auto* begin = static_cast<const char*> (wav.getData());
    const auto* data = std::search (begin, begin + wav.getSize(), "data", "data" + 4);
    // std::search returns the end when the tag is absent, so this stops the test before a bad
    // offset is used.
    ASSERT_LT (data, begin + wav.getSize());
    const auto dataChunk = (size_t) (data - begin);
    const juce::uint32 claimed = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x7ffffff0);
    wav.copyFrom (&claimed, dataChunk + 4, 4);

    const auto preset = writePreset ("Huge.hvpreset", presetText ({ { "irAData", wav.toBase64Encoding() }, { "irAName", "Huge.wav" } }));
    // Loading must still succeed despite the false header.
    ASSERT_TRUE (processor.loadPreset (preset, nullptr));

    // The cached file reads as what it holds, not as what its header claims.
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    IrFileContents contents;
    juce::String error;
    ASSERT_TRUE (readIrFile (formats, juce::File (processor.getSlotInfo (0).fullPath), contents, error)) << error;
    // At least the 1000 samples written, and no more than one for every 4 bytes of the file, the
    // space a 32-bit sample takes. That is far below what the header claims.
    EXPECT_GE (contents.samples.getNumSamples(), 1000);
    EXPECT_LE (contents.samples.getNumSamples(), (int) wav.getSize() / 4);
}

TEST_F (PresetTest, UserPresetsAreListedInNaturalOrder)
{
    // Listing with no preset folder gives nothing and must not create the folder.
    EXPECT_TRUE (processor.listUserPresets().isEmpty());
    EXPECT_FALSE (presetsFolder().exists());

    // Digit runs compare as numbers, so "LEAD2" comes before "LEAD10" and "Preset 2" before
    // "Preset 10". Upper case sorts before lower case, and ".hidden" sorts first.
    for (const auto* name : { "Preset 10", "alpha", "LEAD10", "Zed", "Preset 2", "LEAD2", "LEAD", ".hidden" })
        ASSERT_TRUE (presetsFolder().getChildFile (juce::String (name) + ".hvpreset").create());

    // A file without the extension, a folder with it, and a preset inside that folder must all be
    // left out.
    ASSERT_TRUE (presetsFolder().getChildFile ("notes.txt").create());
    ASSERT_TRUE (presetsFolder().getChildFile ("Folder.hvpreset").getChildFile ("Inner.hvpreset").create());

    const auto listed = processor.listUserPresets();
    EXPECT_EQ (namesOf (listed, false),
               juce::StringArray ({ ".hidden", "LEAD", "LEAD2", "LEAD10", "Preset 2", "Preset 10", "Zed", "alpha" }));

    for (const auto& f : listed)
        EXPECT_EQ (f.getParentDirectory(), presetsFolder());
}

//==============================================================================
TEST_F (PresetTest, FactoryNamesAreTheBankInTableOrder)
{
    // The 30 display names in bank table order, which is alphabetical here. Later tests rely on
    // positions such as 4 for BLACK and 13 for LEAD.
    const juce::StringArray expected ({ "AQUA", "AZURE", "AZURE2", "AZURE3", "BLACK", "BLUE", "BROWN", "CORAL",
                                        "CRIMSON", "CYAN", "GOLD", "GREEN", "GREY", "LEAD", "LEAD2", "LEAD3",
                                        "LEAD4", "LEAD5", "LIME", "MAGENTA", "MAROON", "ORANGE", "ORCHID", "PINK",
                                        "PURPLE", "RED", "SILVER", "VIOLET", "WHITE", "YELLOW" });
    EXPECT_EQ (processor.factoryPresetNames(), expected);

    const auto list = factoryPresetList();
    // One list entry per factory resource, each naming the resource at the same table index.
    ASSERT_EQ (list.size(), (size_t) numFactoryResources);

    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].resourceName, factoryResourceNames[i]);
}

TEST_F (PresetTest, FactoryIndexOutOfRangeWritesNothing)
{
    const auto before = state();

    // One past the last index and -1 both fail before anything is written or changed.
    for (const int index : { numFactoryResources, -1 })
    {
        juce::String error;
        EXPECT_FALSE (processor.loadFactoryPreset (index, 0, &error)) << index;
        EXPECT_EQ (error, "Factory preset not found");
    }

    EXPECT_FALSE (factoryIrCacheFolder().exists());
    EXPECT_TRUE (home.get().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
    EXPECT_EQ (state(), before);
}

TEST_F (PresetTest, FactoryChoiceIntoBKeepsAAndAppliesTheFactorySetting)
{
    ASSERT_TRUE (processor.loadIrFile (0, writeIr ("cab A.wav"), nullptr, false));
    // A restored POST profile, so the final check can show that a factory choice clears it.
    restoreProfile (-3.0f);

    // Values that differ from the factory setting, so its application is visible afterwards.
    harness::setPlain (processor, ParamIds::blend, 0.3f);
    harness::setPlain (processor, ParamIds::width, 20.0f);
    harness::setPlain (processor, ParamIds::stereoLr, 1.0f);
    const auto slotABefore = processor.getSlotInfo (0);

    juce::String error = "untouched";
    // Index 4 is BLACK, and slot 1 is B.
    ASSERT_TRUE (processor.loadFactoryPreset (4, 1, &error));
    EXPECT_EQ (error, "untouched");

    const auto a = processor.getSlotInfo (0);
    EXPECT_TRUE (a.loaded);
    // Slot A keeps its path and waveform.
    EXPECT_EQ (a.fullPath, slotABefore.fullPath);
    EXPECT_EQ (a.waveform, slotABefore.waveform);

    const auto cacheFolder = factoryIrCacheFolder();
    const auto b = processor.getSlotInfo (1);
    EXPECT_TRUE (b.loaded);
    EXPECT_EQ (b.fullPath, cacheFolder.getChildFile ("BLACK.wav").getFullPathName());
    // B's browse folder, both saved and reported, becomes the factory cache folder.
    EXPECT_EQ (saved ("lastIrDirB"), cacheFolder.getFullPathName());
    EXPECT_EQ (processor.getIrBrowseFolder (1), cacheFolder);

    // The factory setting replaces the earlier values: blend 1, width 100, stereoLr 0.
    EXPECT_EQ (rawValue (processor, ParamIds::blend), 1.0f);
    EXPECT_EQ (rawValue (processor, ParamIds::width), 100.0f);
    EXPECT_EQ (rawValue (processor, ParamIds::stereoLr), 0.0f);

    EXPECT_TRUE (saved ("postProfile").isEmpty());
}

TEST_F (PresetTest, FactoryChoiceSetsTheFactorySettingInItsOrder)
{
    // The factory setting as the format defines it, in the order it is set.
    const std::pair<const char*, float> factorySetting[] = {
        { "refine", 1.66f },           { "body", 0.0f },              { "harsh", 0.0f },
        { "unityGain", 0.0f },         { "postMode", 0.0f },          { "fxBypass", 0.0f },
        { "blend", 1.0f },             { "levelA", 0.0f },            { "levelB", 0.0f },
        { "tiltA", 1.5f },             { "tiltB", 0.0f },             { "levelLink", 0.0f },
        { "tiltLink", 0.0f },          { "postTilt", 0.0f },          { "guitarEqOn", 1.0f },
        { "guitarEqHp", 89.87f },      { "guitarEqLp", 7885.94f },    { "guitarEq150", 0.0f },
        { "guitarEq250", 0.0f },       { "guitarEqLowMid", -1.9826f }, { "guitarEq800", 0.0f },
        { "guitarEqMid", -2.8136f },   { "guitarEqPresence", -2.972f }, { "guitarEq6k", 0.0f },
        { "harshOn", 1.0f },           { "harshDelta", 0.0f },        { "harshFrequency", 2400.0f },
        { "harshReduction", 6.0f },    { "harshOctaves", 1.0f },      { "harshHfComp", 1.5f },
        { "palmMuteOn", 1.0f },        { "palmMuteThreshold", -19.2f }, { "palmMuteRange", 3.0f },
        { "stereoLr", 0.0f },          { "monoMaker", 0.0f },         { "width", 100.0f },
    };
    // The table must name exactly as many parameters as the processor has, so none is left out of
    // the order check.
    static_assert (std::size (factorySetting) == numParameters);

    // Every parameter starts far from its factory value, so each must be set.
    for (const auto& [id, value] : factorySetting)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // Pushes each parameter to the side of its range away from the factory value: 0.1
        // normalised when the factory value lies above the middle, otherwise 0.9.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value) > 0.5f ? 0.1f : 0.9f);
    }

    // Records the ID of each notified parameter in the order the notifications arrive.
    struct Recorder : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float) override
        {
            ids.add (dynamic_cast<juce::AudioProcessorParameterWithID*> (p->getParameters()[index])->paramID);
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        juce::StringArray ids;
    } recorder;

    // Only the factory load is recorded; the changes above were made before the listener was
    // added.
    processor.addListener (&recorder);
    ASSERT_TRUE (processor.loadFactoryPreset (0, 0, nullptr));
    processor.removeListener (&recorder);

    juce::StringArray order;

    for (const auto& [id, value] : factorySetting)
    {
        order.add (id);

        // Stored on the parameter's own step: 7885.94 Hz becomes 7886 Hz.
        const auto& range = processor.parameters.getParameter (id)->getNormalisableRange();
        // The tolerance scales with large values such as frequencies, with a floor of 1.0e-6 near
        // zero.
        EXPECT_NEAR (rawValue (processor, id), range.snapToLegalValue (value), 1.0e-6f * std::max (1.0f, std::abs (value))) << id;
    }

    // The notified order must match the table exactly, with one notification per parameter.
    EXPECT_EQ (recorder.ids, order);
    EXPECT_EQ (rawValue (processor, ParamIds::guitarEqLp), 7886.0f);
}

TEST_F (PresetTest, FactoryBankIsWrittenOnceAndAFileOfAnotherSizeIsRewritten)
{
    ASSERT_TRUE (processor.loadFactoryPreset (0, 0, nullptr));

    const auto cacheFolder = factoryIrCacheFolder();
    const auto list = factoryPresetList();
    // An old modification time, set on every cached file so that any rewrite would show as a newer
    // time.
    const auto old = juce::Time (2001, 0, 1, 0, 0);

    // The first factory load writes one file per resource.
    ASSERT_EQ (filesIn (cacheFolder).size(), numFactoryResources);

    for (const auto& entry : list)
    {
        const auto file = cacheFolder.getChildFile (entry.displayName + ".wav");
        int size = 0;
        const char* data = findFactoryResource (entry.resourceName.toRawUTF8(), size);
        // Each cached file holds exactly the resource's bytes.
        EXPECT_EQ (bytesOf (file), juce::MemoryBlock (data, (size_t) size)) << entry.displayName;
        ASSERT_TRUE (file.setLastModificationTime (old));
    }

    const auto coral = cacheFolder.getChildFile ("CORAL.wav");
    const auto coralBytes = bytesOf (coral);
    {
        // CORAL is truncated to 100 bytes and its old time is put back, so only its size differs
        // from the resource.
        juce::FileOutputStream out (coral);
        out.setPosition (100);
        ASSERT_TRUE (out.truncate().wasOk());
    }
    ASSERT_TRUE (coral.setLastModificationTime (old));

    // Index 13 is LEAD, loaded into B; loading it must still restore CORAL.
    ASSERT_TRUE (processor.loadFactoryPreset (13, 1, nullptr));

    for (const auto& entry : list)
    {
        const auto file = cacheFolder.getChildFile (entry.displayName + ".wav");

        // CORAL is rewritten in full. The others keep the old time, so files of the right size are
        // not written again.
        if (file == coral)
            EXPECT_EQ (bytesOf (file), coralBytes);
        else
            EXPECT_EQ (file.getLastModificationTime(), old) << entry.displayName;
    }
}

TEST_F (PresetTest, FactoryFailuresKeepWhatTheEarlierStepsDid)
{
    const auto irA = writeIr ("cab A.wav");

    struct Case { const char* what; std::function<void()> obstruct; const char* message; int filesWritten; bool factorySettingApplied;
                  rlim_t fileSizeLimit = 0; };
    // filesWritten counts the cache files left behind. The bank is written in table order, so a
    // blocked CORAL leaves the 7 files before it, AQUA to BROWN. A 10000-byte limit stops at BLACK
    // after four 6,928-byte files. An AQUA of the right size but without audio is kept, so every
    // file is present and the failure comes only when reading it, after the factory setting has
    // been applied.
    const Case cases[] = {
        { "cache folder is a file", [] { writeText (factoryIrCacheFolder(), "in the way"); },
          "Could not create factory IR cache", 0, false },
        { "CORAL cannot be written", [] { factoryIrCacheFolder().getChildFile ("CORAL.wav").getChildFile ("keep").create(); },
          "Could not restore factory IR bank", 7, false },
        { "AQUA has its size but no audio",
          [] { factoryIrCacheFolder().createDirectory();
               // 6928 zero bytes, matching AQUA's real size.
               juce::MemoryBlock junk (6928, true);
               factoryIrCacheFolder().getChildFile ("AQUA.wav").replaceWithData (junk.getData(), junk.getSize()); },
          "Unsupported audio file", numFactoryResources, true },
        // Room for the 6,928-byte files, not for BLACK's 24,620 bytes.
        { "the disk fills at BLACK", [] {}, "Could not restore factory IR bank", 4, false, 10000 },
    };

    for (const auto& c : cases)
    {
        const FreshHome rowHome;
        // Each row starts from a fresh home with A loaded from irA, refine at 0 and a profile set,
        // so a partly applied factory setting would show.
        ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, false));
        harness::setPlain (processor, ParamIds::refine, 0.0f);
        restoreProfile (1.0f);
        c.obstruct();
        const auto before = state();

        juce::String error;
        EXPECT_FALSE (withFileSizeLimit (c.fileSizeLimit, [&] { return processor.loadFactoryPreset (0, 0, &error); })) << c.what;
        EXPECT_EQ (error, c.message) << c.what;
        EXPECT_EQ (filesIn (factoryIrCacheFolder()).size(), c.filesWritten) << c.what;
        // Slot A keeps irA in every row, the AQUA row included.
        EXPECT_EQ (processor.getSlotInfo (0).fullPath, irA.getFullPathName()) << c.what;

        if (c.factorySettingApplied)
        {
            // Settings applied before the failure stay: refine reaches 1.66 and the profile is
            // cleared.
            EXPECT_NEAR (rawValue (processor, ParamIds::refine), 1.66f, 1.0e-4f) << c.what;
            EXPECT_TRUE (saved ("postProfile").isEmpty()) << c.what;
        }
        else
        {
            EXPECT_EQ (state(), before) << c.what;
        }
    }
}

TEST_F (PresetTest, PlainValuesSnapToTheParameterAndReachTheHost)
{
    struct Counter : juce::AudioProcessorListener
    {
        // Counts every parameter-change notification the processor sends.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        int changes = 0;
    } counter;

    processor.addListener (&counter);

    struct Case { const char* id; float value; float expected; };
    // Values are clamped to the range and snapped to its step. Width 150 gives 100 and -5 gives 0,
    // harshOctaves 1.4 gives 1, monoMaker 99.6 gives 100, and postMode rounds 0.7 up and 0.2 down.
    // Values already on a step, such as -19.2 and -6.5, are kept.
    const Case cases[] = {
        { ParamIds::guitarEqLp, 7885.94f, 7886.0f }, { ParamIds::width, 150.0f, 100.0f },
        { ParamIds::width, -5.0f, 0.0f },            { ParamIds::harshOctaves, 1.4f, 1.0f },
        { ParamIds::monoMaker, 99.6f, 100.0f },      { ParamIds::postMode, 0.7f, 1.0f },
        { ParamIds::postMode, 0.2f, 0.0f },          { ParamIds::palmMuteThreshold, -19.2f, -19.2f },
        { ParamIds::levelA, -6.5f, -6.5f },
    };

    for (const auto& c : cases)
    {
        processor.setPlainParameterValue (c.id, c.value);
        EXPECT_NEAR (rawValue (processor, c.id), c.expected, 1.0e-4f * std::max (1.0f, std::abs (c.expected))) << c.id << " " << c.value;
    }

    // One notification per call.
    EXPECT_EQ (counter.changes, (int) std::size (cases));

    const auto before = state();
    // An unknown ID changes nothing and sends no notification.
    processor.setPlainParameterValue ("noSuchParameter", 1.0f);
    EXPECT_EQ (state(), before);
    EXPECT_EQ (counter.changes, (int) std::size (cases));

    processor.removeListener (&counter);
}

//==============================================================================
TEST_F (PresetTest, APresetSoundsTheSameInAFreshHomeWithoutItsIrFiles)
{
    // Parameters set before saving, which the restored processor must reproduce from the preset.
    const std::pair<const char*, float> settings[] = {
        { ParamIds::refine, 1.2f }, { ParamIds::body, 0.4f }, { ParamIds::soul, -0.3f }, { ParamIds::blend, 0.6f },
        { ParamIds::tiltA, 2.0f }, { ParamIds::levelB, -3.0f }, { ParamIds::guitarEqOn, 1.0f },
        { ParamIds::harshOn, 1.0f }, { ParamIds::width, 70.0f },
    };

    for (const auto& [id, value] : settings)
        harness::setPlain (processor, id, value);

    // Prepared before the IRs are loaded; the restored processor is prepared the same way before
    // its preset is loaded.
    processor.prepareToPlay (rate, 256);
    const auto irA = writeIr ("cab A.wav", 1500, 11);
    const auto irB = writeIr ("cab B.wav", 1100, 12);
    ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, false));
    ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));
    ASSERT_TRUE (processor.savePreset ("Trip", nullptr));

    const auto preset = presetsFolder().getChildFile ("Trip.hvpreset");
    // With the source IRs deleted and a new home in place, the restored processor can rely only on
    // data inside the preset.
    ASSERT_TRUE (irA.deleteFile());
    ASSERT_TRUE (irB.deleteFile());

    const FreshHome elsewhere;
    HollvaneAudioProcessor restored (commonData.get());
    restored.prepareToPlay (rate, 256);
    ASSERT_TRUE (restored.loadPreset (preset, nullptr));
    EXPECT_EQ (restored.getSlotInfo (1).fullPath, presetIrCacheFolder().getChildFile ("Trip_B_cab B.wav").getFullPathName());
    EXPECT_TRUE (restored.getSlotInfo (0).loaded);
    EXPECT_TRUE (restored.getSlotInfo (1).loaded);

    // Both processors settle for the same 0.5 before the comparison starts.
    harness::settle (processor, 0.5);
    harness::settle (restored, 0.5);

    // A fixed seed makes the noise repeatable. Each block is copied so that both processors get
    // identical input.
    juce::Random random (7);
    float peak = 0.0f;

    for (int block = 0; block < 8; ++block)
    {
        juce::AudioBuffer<float> original (2, 256);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                original.setSample (c, i, random.nextFloat() - 0.5f);

        juce::AudioBuffer<float> copy;
        copy.makeCopyOf (original);
        harness::process (processor, original);
        harness::process (restored, copy);

        for (int c = 0; c < 2; ++c)
        {
            peak = std::max (peak, original.getMagnitude (c, 0, 256));

            for (int i = 0; i < 256; ++i)
                ASSERT_NEAR (copy.getSample (c, i), original.getSample (c, i), 1.0e-5f) << "block " << block << ", channel " << c << ", sample " << i;
        }
    }

    // A peak above 0.01 shows the output was not silent, so the match is not just two quiet
    // outputs.
    EXPECT_GT (peak, 0.01f);
}
