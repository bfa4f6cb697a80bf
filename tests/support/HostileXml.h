#pragma once

#include <juce_core/juce_core.h>

/** XML documents shaped to break a parser, and the binary blob form a
    plug-in's state takes, for tests of what comes back from projects and
    preset files. */
namespace hostile_xml
{
    /** A document type declaration with an entity that names itself. */
    inline const juce::String selfNamingEntity ("<!DOCTYPE a [<!ENTITY a \"x&a;\">]>");

    /** Bytes in JUCE's binary XML form around any text, as getStateInformation writes XML. */
    inline juce::MemoryBlock blobOfText (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return out.getMemoryBlock();
    }

    inline juce::String nested (int depth)
    {
        return juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth);
    }

    /** One element of count attributes. */
    inline juce::String manyAttributes (int count)
    {
        juce::MemoryOutputStream out;
        out << "<HollvaneState";

        for (int i = 0; i < count; ++i)
            out << " a" << i << "=\"1\"";

        out << "/>";
        return out.toString();
    }

    /** A root and count - 1 empty children: count elements in all. */
    inline juce::String manyElements (int count)
    {
        return "<HollvaneState>" + juce::String::repeatedString ("<PARAM/>", count - 1) + "</HollvaneState>";
    }

    /** count attributes spread over children of at most perElement each,
        under a root without any. */
    inline juce::String attributesOverElements (int count, int perElement)
    {
        juce::MemoryOutputStream out;
        out << "<HollvaneState>";

        for (int written = 0; written < count;)
        {
            out << "<PARAM";

            for (int i = 0; i < perElement && written < count; ++i, ++written)
                out << " a" << i << "=\"1\"";

            out << "/>";
        }

        out << "</HollvaneState>";
        return out.toString();
    }

    /** A comment that a scanner looking for "-->" from the "!" of "<!--"
        ends at once, hiding from it what follows (for an XML parser the
        comment runs on to the next "-->"): a quote that opens inside the
        comment, then a self-naming entity used by the root element. */
    inline juce::String commentHidingAnEntity (const juce::String& rootTag)
    {
        return "<!--><z q=' -->" + selfNamingEntity + "<" + rootTag + " name=\"&a;\"/>";
    }

    /** A closing tag with an attribute whose quoted value holds depth start
        tags: a reader that ends the closing tag at its first ">" reads them
        as nesting, one that follows the quotes does not. */
    inline juce::String closingTagHidingNesting (int depth)
    {
        return "<c></c x=\"" + juce::String::repeatedString ("<b>", depth) + "\">";
    }

    /** Closing tags that match no open element, enough to drive a depth count
        as far below zero as the nesting that follows goes above it. */
    inline juce::String strayClosingTagsThenNesting (int depth)
    {
        return "<r>" + juce::String::repeatedString ("</x>", depth) + nested (depth) + "</r>";
    }
} // namespace hostile_xml
