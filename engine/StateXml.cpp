#include "engine/StateXml.h"

#include <cstring>

namespace hollvane
{

namespace
{
    // The head of JUCE's binary XML form: a magic number, then the byte count
    // of the UTF-8 text that follows.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr int headerBytes = 8;

    // XML's own rule for the first character of a name. JUCE's parser takes
    // any letter, digit or one of "_-:." there and only asserts afterwards.
    bool startsAName (juce::juce_wchar c) noexcept
    {
        return c == ':' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
            || (c >= 0xc0 && c <= 0xd6) || (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff)
            || (c >= 0x370 && c <= 0x37d) || (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d)
            || (c >= 0x2070 && c <= 0x218f) || (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff)
            || (c >= 0xf900 && c <= 0xfdcf) || (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
    }

    bool continuesAName (juce::juce_wchar c) noexcept
    {
        return startsAName (c) || c == '-' || c == '.' || c == 0xb7 || (c >= '0' && c <= '9')
            || (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
    }

    // What the plug-in's own documents need, with room to spare: a state
    // blob is two levels deep (the tree and its parameters) with about a
    // hundred names in all, a preset file one level with seven attributes.
    constexpr int maxDepth = 16;
    constexpr int maxElements = 10000;
    constexpr int maxAttributes = 10000;

    /** Whether the text is XML that JUCE's parser can be trusted with: every
        element and attribute name a valid XML name (as JUCE's elements
        insist), no document type declaration (JUCE expands entities by
        recursion without a bound, so one entity that names itself takes the
        host down; our own files never carry one), elements nested no deeper
        than maxDepth (JUCE reads children by recursion too) and no more
        elements and attributes than a document of ours could hold (JUCE
        pools attribute names at a cost that grows with the square of their
        number). Comments, CDATA and processing instructions are skipped;
        quoted values are not names. */
    bool isSafeToParse (juce::String::CharPointerType p)
    {
        int depth = 0, elements = 0, attributes = 0;

        const auto skipPast = [&p] (const char* end)
        {
            const auto found = juce::CharacterFunctions::find (p, juce::CharPointer_ASCII (end));
            p = found.isEmpty() ? found : found + (int) std::strlen (end);
        };

        const auto nameIsValid = [&p]
        {
            if (! startsAName (*p))
                return false;

            while (continuesAName (*p))
                ++p;

            return true;
        };

        while (! p.isEmpty())
        {
            if (p.getAndAdvance() != '<')
                continue;

            if (*p == '?')      { skipPast ("?>"); continue; }
            if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("!--"), 3) == 0) { skipPast ("-->"); continue; }
            if (juce::CharacterFunctions::compareUpTo (p, juce::CharPointer_ASCII ("![CDATA["), 8) == 0) { skipPast ("]]>"); continue; }
            if (*p == '!')      return false; // <!DOCTYPE, <!ENTITY and their kin

            const bool closing = *p == '/';

            if (closing)
                ++p;

            p.incrementToEndOfWhitespace();

            if (! nameIsValid())
                return false;

            if (closing)
                --depth;
            else if (++elements > maxElements || ++depth > maxDepth)
                return false;

            // Inside the tag: attribute names, and values in quotes.
            while (! p.isEmpty() && *p != '>')
            {
                const auto c = *p;

                if (c == '"' || c == '\'')
                {
                    ++p;
                    while (! p.isEmpty() && *p != c)
                        ++p;

                    if (! p.isEmpty())
                        ++p;
                }
                else if (c == '/')
                {
                    ++p;

                    if (*p == '>' && ! closing)
                        --depth; // an empty element, <a/>
                }
                else if (juce::CharacterFunctions::isWhitespace (c) || c == '=')
                {
                    ++p;
                }
                else if (! nameIsValid() || ++attributes > maxAttributes)
                {
                    return false;
                }
            }
        }

        return true;
    }

    bool holdsText (const juce::XmlElement& xml)
    {
        if (xml.isTextElement())
            return true;

        for (const auto* child : xml.getChildIterator())
            if (holdsText (*child))
                return true;

        return false;
    }
} // namespace

std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerBytes || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto claimed = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (claimed <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + headerBytes;
    const int length = std::min (sizeInBytes - headerBytes, claimed);

    if (! juce::CharPointer_UTF8::isValidString (text, length))
        return {};

    return parseUntrustedXml (juce::String::fromUTF8 (text, length));
}

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text)
{
    if (! isSafeToParse (text.getCharPointer()))
        return {};

    return juce::parseXML (text);
}

juce::ValueTree valueTreeFromElement (const juce::XmlElement& xml)
{
    if (holdsText (xml))
        return {};

    return juce::ValueTree::fromXml (xml);
}

} // namespace hollvane
