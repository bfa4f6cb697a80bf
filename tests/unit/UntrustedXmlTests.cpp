// Documents from outside are read by a parser of their own, not JUCE's: every
// well-formed document of ours, and every form JUCE's writer gives XML, must
// still read to the very tree JUCE's reader makes of it, so that projects and
// presets written by this and earlier builds load as they did.

#include "engine/Presets.h"
#include "engine/Processor.h"
#include "engine/StateXml.h"
#include "support/AudioFiles.h"
#include "support/FreshHome.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"
#include "support/TwoIrProcessor.h"

#include <gtest/gtest.h>

using namespace hollvane;

namespace
{

    // Encodes text as a preset file's bytes might appear on disk: UTF-8, optionally after a
    // byte-order mark, or UTF-16 in either byte order. The UTF-16 path always starts with a mark,
    // whatever byteOrderMark says, and every UTF-16 case below passes true.
    juce::MemoryBlock bytesOf (const juce::String& text, bool asUtf16 = false, bool byteOrderMark = false,
                               bool bigEndian = false)
    {
        // The stream grows as needed, so the result's size is exactly the bytes written, with no
        // terminator.
        juce::MemoryOutputStream out;

        if (! asUtf16)
        {
            if (byteOrderMark)
                out.write ("\xef\xbb\xbf", 3);

            // JUCE's stream operator writes the string as UTF-8 bytes without a trailing null.
            out << text;
            return out.getMemoryBlock();
        }

        // writeShort is little-endian, so 0xfeff lands as FF FE and, for big-endian, 0xfffe lands
        // as FE FF. Either way a reader sees the mark in the order the units that follow use.
        out.writeShort (bigEndian ? (short) 0xfffe : (short) 0xfeff);

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
        {
            // getAndAdvance yields a whole code point, so characters past the basic plane arrive
            // here in one piece and must be split below.
            const auto c = (juce::uint32) p.getAndAdvance();

            // Outside the basic plane a character takes a surrogate pair.
            const auto writeUnit = [&] (juce::uint32 unit)
            {
                // Each 16-bit unit goes out in the chosen byte order, matching the mark written
                // above.
                if (bigEndian)
                    out.writeShortBigEndian ((short) unit);
                else
                    out.writeShort ((short) unit);
            };

            // For example, c = 0x10000 gives 0xd800 then 0xdc00, and c = 0x10ffff gives 0xdbff
            // then 0xdfff: the high unit carries the top ten bits of c - 0x10000, the low unit the
            // bottom ten.
            if (c >= 0x10000)
            {
                writeUnit (0xd800 + ((c - 0x10000) >> 10));
                writeUnit (0xdc00 + ((c - 0x10000) & 0x3ff));
            }
            else
            {
                // Basic-plane characters fit one unit unchanged.
                writeUnit (c);
            }
        }

        return out.getMemoryBlock();
    }

    /** What JUCE's writer makes of an element carrying every kind of
        character in its attributes and text. */
    juce::XmlElement writtenByJuce()
    {
        juce::XmlElement root ("HollvaneState");
        // Backslashes and spaces need no escaping but must survive as they are.
        root.setAttribute ("plain", "C:\\Users\\ana\\IRs\\cab 1.wav");
        // All five characters that JUCE's writer escapes in attributes appear here.
        root.setAttribute ("markup", "a & b < c > d \"e\" 'f'");
        // Tabs, LF, CR LF and a lone CR inside an attribute must come back as the same characters
        // rather than being normalised to spaces.
        root.setAttribute ("lines", "one\ntwo\r\nthree\rfour\tfive");
        root.setAttribute ("accents", juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x98\xba \xf0\x9f\x8e\xb8"));
        // An empty attribute must still be present after reading, not dropped.
        root.setAttribute ("empty", "");
        // Written as references that XML 1.0 forbids, which JUCE's reader takes.
        root.setAttribute ("controls", juce::String::charToString (1) + "bell" + juce::String::charToString (7)
                                           + juce::String::charToString (0x1f) + juce::String::charToString (0xfffe)
                                           + juce::String::charToString (0xffff));

        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", "refine");
        // JUCE stores the double as its text form; both readers then see the same string.
        child->setAttribute ("value", 1.66);

        // Mixed content: text, a child, then more text, so the reader must keep text nodes on both
        // sides of an element in order.
        auto* withText = root.createNewChildElement ("NOTE");
        withText->addTextElement (juce::String::fromUTF8 ("line one\nline two & <three> \xc3\xa9"));
        withText->createNewChildElement ("INNER")->setAttribute ("x", "1");
        withText->addTextElement ("tail" + juce::String::charToString (0x0b));
        return root;
    }

    using UntrustedXmlPresetTest = TwoIrProcessorTest;
} // namespace

// Each case is turned into text the way a preset is read, parsed by both readers, and the two
// trees are compared.
TEST (UntrustedXml, AWellFormedDocumentReadsToTheTreeJucesReaderMakes)
{
    const auto written = writtenByJuce();
    juce::XmlElement::TextFormat utf16Header;
    // Only the declaration names UTF-16; bytesOf still encodes this case as UTF-8, so the parser
    // must go by the decoded text, not the declared encoding.
    utf16Header.customEncoding = "UTF-16";

    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "JUCE's default form", bytesOf (written.toString()) },
        { "JUCE's single line, as in a state blob", bytesOf (written.toString (juce::XmlElement::TextFormat().singleLine())) },
        { "without a declaration", bytesOf (written.toString (juce::XmlElement::TextFormat().withoutHeader())) },
        { "a declaration naming UTF-16", bytesOf (written.toString (utf16Header)) },
        { "CR LF line ends", bytesOf (written.toString().replace ("\n", "\r\n")) },
        { "a UTF-8 byte-order mark", bytesOf (written.toString(), false, true) },
        { "UTF-16, little-endian", bytesOf (written.toString(), true, true) },
        { "UTF-16, big-endian", bytesOf (written.toString(), true, true, true) },
        { "a standalone declaration", bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<A b=\"1\"/>") },
        { "comments before, in and after the root",
          bytesOf ("<?xml version=\"1.0\"?>\r\n<!-- a --><A><!-- b --><B/><!-- c <C/> --></A><!-- d -->\r\n") },
        { "processing instructions before, in and after the root", bytesOf ("<?pi one?><A><?pi two?><B/>  <?pi?>\n</A><?pi three?>") },
        { "line ends inside tags", bytesOf ("<A\r\n  b=\"1\"\r\n  c='2'\r\n/>") },
        { "references to characters XML forbids, in decimal and hex",
          bytesOf ("<A b=\"&#1;&#x1f;&#65534;&#xFFFF;&#8;x\">&#11;&#12;y&#x0e;</A>") },
        { "numeric references", bytesOf ("<A b=\"&#65;&#x42;&#233;&#x1F3B8;&#9;&#10;&#13;\">&#65;&#x263A;&#13;&#10;</A>") },
        { "the five predefined entities", bytesOf ("<A b=\"&amp;&lt;&gt;&quot;&apos;\" c='&apos;'>&amp;&lt;&gt;&quot;&apos;</A>") },
        { "CDATA", bytesOf ("<A><![CDATA[<not> & ]markup]]><![CDATA[]]><![CDATA[ ]]></A>") },
        { "text around elements", bytesOf ("<A>one<B/>two <C>three</C> four\n</A>") },
        { "text running through a comment", bytesOf ("<A>one<!-- c -->two</A>") },
        { "text before a processing instruction", bytesOf ("<A>one<?pi?> \n</A>") },
        { "white space alone between elements", bytesOf ("<A> \r\n\t<B/>\n <!-- c --> \n</A>") },
        { "a reference to white space alone", bytesOf ("<A>&#32;<B/>&#10;</A>") },
        { "attributes in their own order", bytesOf ("<A z=\"1\" a=\"2\" m=\"3\" b='4'/>") },
        { "names with a colon, a dot, a dash, digits", bytesOf ("<a:B c.d=\"1\" e-f=\"2\" _g9=\"3\"><h.i/></a:B>") },
        { "white space around the equals sign", bytesOf ("<A b = \"1\"\tc\n=\n'2' />") },
        { "a closing tag with white space", bytesOf ("<A><B></B ></A  >") },
        { "UTF-8 text", bytesOf (juce::String::fromUTF8 ("<A b=\"Caf\xc3\xa9 \xf0\x9f\x8e\xb8\">Gr\xc3\xbc\xc3\x9f" "e</A>")) },
    };

    // Every case must parse with JUCE first; a case JUCE rejects would test nothing.
    for (const auto& c : cases)
    {
        // Decoded as a preset file is decoded.
        const auto text = juce::String::createStringFromData (c.bytes.getData(), (int) c.bytes.getSize());
        const auto expected = juce::parseXML (text);
        ASSERT_NE (expected, nullptr) << c.what;

        const auto read = parseUntrustedXml (text);
        ASSERT_NE (read, nullptr) << c.what;
        // Passing false makes attribute order count, so the parser must keep attributes in
        // document order as JUCE's does.
        EXPECT_TRUE (read->isEquivalentTo (expected.get(), false))
            << c.what << "\nread:     " << read->toString().toStdString() << "\nexpected: " << expected->toString().toStdString();
    }
}

TEST_F (UntrustedXmlPresetTest, OurStateAndPresetReadToTheTreeJucesReaderMakes)
{
    // A POST profile and paths with characters that need escaping make the
    // blob as rich as a state gets.
    juce::MemoryBlock blob;
    {
        // Unpacks the fixture's current state blob into XML so it can be enriched before
        // repacking.
        auto xml = juce::AudioProcessor::getXmlFromBinary (state().getData(), (int) state().getSize());
        ASSERT_NE (xml, nullptr);
        juce::StringArray profile;

        // 192 comma-separated values, each written with five decimals, give a long attribute like
        // a stored profile.
        for (int i = 0; i < 192; ++i)
            profile.add (juce::String (-0.25f * (float) i, 5));

        xml->setAttribute ("postProfile", profile.joinIntoString (","));
        // The path needs escaping for &, quotes and angle brackets, and also holds a control
        // character.
        xml->setAttribute ("lastIrDirA", juce::String::fromUTF8 ("/home/ana/IRs & \"more\" <caf\xc3\xa9>\x01"));
        // Repacked in JUCE's binary state format, the form a host hands back.
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    }

    const auto expectedState = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    // Reads the same blob through the state path that uses the untrusted parser; its tree must
    // match JUCE's own unpacking.
    const auto readState = xmlFromStateBlob (blob.getData(), (int) blob.getSize());
    ASSERT_NE (expectedState, nullptr);
    ASSERT_NE (readState, nullptr);
    EXPECT_TRUE (readState->isEquivalentTo (expectedState.get(), false));

    // Loads the enriched state so the saved preset carries the same awkward values.
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    // The preset name itself needs escaping, which exercises how the name is written into the
    // file.
    ASSERT_TRUE (processor.savePreset (juce::String::fromUTF8 ("Lead & \"Caf\xc3\xa9\" <1>\x02"), nullptr));
    const auto presets = processor.listUserPresets();
    // Exactly one user preset must exist, so presets[0] is the file just saved.
    ASSERT_EQ (presets.size(), 1);

    juce::MemoryBlock fileBytes;
    ASSERT_TRUE (presets[0].loadFileAsData (fileBytes));
    const auto text = juce::String::createStringFromData (fileBytes.getData(), (int) fileBytes.getSize());
    const auto expectedPreset = juce::parseXML (text);
    const auto readPreset = parseUntrustedXml (text);
    ASSERT_NE (expectedPreset, nullptr);
    ASSERT_NE (readPreset, nullptr);
    EXPECT_TRUE (readPreset->isEquivalentTo (expectedPreset.get(), false));
}

// A preset saved by the processor is rewritten in several encodings and shapes; each must load to
// the very state the original gives.
TEST_F (UntrustedXmlPresetTest, APresetLoadsAlikeInEveryFormItsTextMayTake)
{
    harness::setPlain (processor, "refine", 1.25f);
    harness::setPlain (processor, "blend", 0.3f);
    ASSERT_TRUE (processor.savePreset ("Kept", nullptr));
    const auto file = presetsFolder().getChildFile ("Kept.hvpreset");
    const auto saved = file.loadFileAsString();
    // The saved file is expected to use CR LF, so the LF case below really changes the bytes.
    ASSERT_TRUE (saved.contains ("\r\n"));

    // The expected state is taken after loading, not after setting, so it reflects what a load
    // round trip gives.
    ASSERT_TRUE (processor.loadPreset (file, nullptr));
    const auto expected = state();
    // Everything after the first declaration's closing mark, so new declarations, or none, can be
    // put in front.
    const auto body = saved.fromFirstOccurrenceOf ("?>", false, false);

    struct Case { const char* what; juce::MemoryBlock bytes; };
    const Case cases[] = {
        { "as saved", bytesOf (saved) },
        { "with LF line ends", bytesOf (saved.replace ("\r\n", "\n")) },
        { "with a UTF-8 byte-order mark", bytesOf (saved, false, true) },
        { "as UTF-16, little-endian", bytesOf (saved, true, true) },
        { "as UTF-16, big-endian", bytesOf (saved, true, true, true) },
        { "with a declaration naming UTF-16", bytesOf ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body) },
        { "without a declaration", bytesOf (body.trimStart()) },
        { "with comments and processing instructions", bytesOf ("<?xml version=\"1.0\"?>\r\n<!-- saved by hand -->\r\n<?editor x?>"
                                                               + body.trimEnd() + "\r\n<!-- end -->\r\n") },
    };

    for (const auto& c : cases)
    {
        // Moving a parameter and clearing slot 0 first ensures a load that silently does nothing
        // shows up as a state mismatch.
        harness::setPlain (processor, "refine", 0.0f);
        processor.clearSlot (0);
        // Overwrites the saved preset in place, so loadPreset reads this case's bytes from the
        // same path.
        ASSERT_TRUE (file.replaceWithData (c.bytes.getData(), c.bytes.getSize()));

        juce::String error;
        EXPECT_TRUE (processor.loadPreset (file, &error)) << c.what << ": " << error;
        // State is compared as whole blobs, so any parameter or slot that differs fails the case.
        EXPECT_EQ (state(), expected) << c.what;
    }
}
