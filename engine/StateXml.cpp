#include "engine/StateXml.h"

#include "engine/Presets.h"

#include <expat.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hollvane
{

namespace
{
    // The head of JUCE's binary XML form: a magic number, then the byte count
    // of the UTF-8 text that follows.
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;
    constexpr int headerBytes = 8;

    // What the plug-in's own documents need, with room to spare: a state
    // blob is two levels deep (the tree and its parameters) with about a
    // hundred names in all, a preset file one element of seven attributes.
    constexpr int maxDepth = 16;
    constexpr int maxElements = 10000; // text and CDATA included: each is an element of JUCE's tree
    constexpr int maxAttributes = 10000;

    // No document of ours is larger than the largest preset file.
    constexpr juce::int64 maxDocumentBytes = maxPresetFileBytes;
    static_assert (maxDocumentBytes <= INT_MAX, "Expat takes a document's length as an int");

    struct ParserDeleter
    {
        void operator() (XML_Parser parser) const noexcept { XML_ParserFree (parser); }
    };

    using Parser = std::unique_ptr<std::remove_pointer_t<XML_Parser>, ParserDeleter>;

    // JUCE's writer escapes every character outside a small set as "&#N;",
    // the control characters and U+FFFE / U+FFFF included, which XML 1.0
    // forbids and Expat refuses: a preset name or an IR path that holds one
    // would no longer read back. Such a reference is parked on a private-use
    // code point before parsing and taken back as the tree is built. Only the
    // reference's digits change, never the markup around them.
    constexpr juce::juce_wchar parkingBase = 0xf0000;

    constexpr bool isForbiddenInXml (juce::int64 c) noexcept
    {
        return (c >= 1 && c <= 8) || c == 11 || c == 12 || (c >= 14 && c <= 31) || c == 0xfffe || c == 0xffff;
    }

    constexpr bool isParked (juce::juce_wchar c) noexcept
    {
        return c > parkingBase && isForbiddenInXml ((juce::int64) (c - parkingBase));
    }

    /** The text with each character reference to a forbidden character
        parked, or an empty string when it holds none. */
    std::string parkForbiddenReferences (const char* text, size_t length)
    {
        const std::string_view view (text, length);
        std::string parked;
        size_t copiedUpTo = 0;

        for (auto at = view.find ("&#"); at != std::string_view::npos; at = view.find ("&#", at + 2))
        {
            const bool hex = at + 2 < length && view[at + 2] == 'x';
            const auto digitsStart = at + (hex ? 3 : 2);
            juce::int64 value = 0;
            auto end = digitsStart;

            // Eight digits reach past the last code point; longer runs are no
            // reference of JUCE's writer and stay for Expat to judge.
            for (; end < length && end - digitsStart < 8; ++end)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) view[end]);

                if (digit < 0 || (! hex && digit > 9))
                    break;

                value = value * (hex ? 16 : 10) + digit;
            }

            if (end == digitsStart || end >= length || view[end] != ';' || ! isForbiddenInXml (value))
                continue;

            parked.append (view.substr (copiedUpTo, at - copiedUpTo));
            parked += "&#" + std::to_string (parkingBase + value) + ";";
            copiedUpTo = end + 1;
        }

        if (copiedUpTo > 0)
            parked.append (view.substr (copiedUpTo));

        return parked;
    }

    juce::String unparked (const juce::String& text)
    {
        bool holdsParked = false;

        for (const auto c : text)
            holdsParked = holdsParked || isParked (c);

        if (! holdsParked)
            return text;

        juce::String restored;
        restored.preallocateBytes (text.getNumBytesAsUTF8());

        for (const auto c : text)
            restored += isParked (c) ? (juce::juce_wchar) (c - parkingBase) : c;

        return restored;
    }

    /** Builds the element tree from Expat's events, as JUCE's XmlDocument
        would build it from the same well-formed text: attributes in their
        order; text, read through comments, as a text element wherever it
        holds more than white space; each CDATA section as a text element of
        its own. The bounds are kept here, as the tree grows; the first one
        passed stops the parser. */
    class TreeBuilder
    {
    public:
        /** restoreParked: whether the text had references parked, so that
            values must be looked through for them. */
        TreeBuilder (XML_Parser p, bool restoreParked) : parser (p), parkedText (restoreParked)
        {
            XML_SetUserData (parser, this);
            XML_SetStartDoctypeDeclHandler (parser, [] (void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
            {
                // Our documents never declare a type, and with none there
                // are no entities beyond the predefined five to expand.
                static_cast<TreeBuilder*> (self)->refuse();
            });
            XML_SetElementHandler (parser,
                                   [] (void* self, const XML_Char* name, const XML_Char** attributes)
                                   { static_cast<TreeBuilder*> (self)->startElement (name, attributes); },
                                   [] (void* self, const XML_Char*) { static_cast<TreeBuilder*> (self)->endElement(); });
            XML_SetCharacterDataHandler (parser, [] (void* self, const XML_Char* text, int length)
            {
                static_cast<TreeBuilder*> (self)->characters (text, length);
            });
            XML_SetCdataSectionHandler (parser,
                                        [] (void* self) { static_cast<TreeBuilder*> (self)->startCdata(); },
                                        [] (void* self) { static_cast<TreeBuilder*> (self)->endCdata(); });
            XML_SetProcessingInstructionHandler (parser, [] (void* self, const XML_Char*, const XML_Char*)
            {
                static_cast<TreeBuilder*> (self)->endText();
            });
        }

        /** The root element once the whole document has been parsed, else null. */
        std::unique_ptr<juce::XmlElement> parse (const char* text, int length)
        {
            if (XML_Parse (parser, text, length, XML_TRUE) != XML_STATUS_OK || refused)
                return {};

            return std::move (root);
        }

    private:
        struct OpenElement
        {
            std::unique_ptr<juce::XmlElement> element;
            std::vector<std::unique_ptr<juce::XmlElement>> children;
        };

        void refuse()
        {
            refused = true;
            XML_StopParser (parser, XML_FALSE);
        }

        bool countElement()
        {
            if (++elementCount <= maxElements)
                return true;

            refuse();
            return false;
        }

        void startElement (const XML_Char* name, const XML_Char** pairs)
        {
            if (refused)
                return;

            endText();

            int count = 0;

            while (pairs[2 * count] != nullptr)
                ++count;

            attributeCount += count;

            const auto tag = juce::String::fromUTF8 (name);

            // Expat holds names to XML's rules; JUCE's elements insist on
            // their own reading of them.
            if ((int) open.size() >= maxDepth || attributeCount > maxAttributes
                || ! juce::XmlElement::isValidXmlName (tag) || ! countElement())
            {
                refuse();
                return;
            }

            auto element = std::make_unique<juce::XmlElement> (tag);

            for (auto** attribute = pairs; *attribute != nullptr; attribute += 2)
            {
                const auto attributeName = juce::String::fromUTF8 (attribute[0]);

                if (! juce::XmlElement::isValidXmlName (attributeName))
                {
                    refuse();
                    return;
                }

                element->setAttribute (juce::Identifier (attributeName), valueOf (juce::String::fromUTF8 (attribute[1])));
            }

            open.push_back ({ std::move (element), {} });
        }

        void endElement()
        {
            if (refused)
                return;

            endText();
            auto closed = std::move (open.back());
            open.pop_back();

            // Prepending each child keeps the whole build linear in their number.
            for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                closed.element->prependChildElement (child->release());

            if (open.empty())
                root = std::move (closed.element);
            else
                open.back().children.push_back (std::move (closed.element));
        }

        void characters (const XML_Char* data, int length)
        {
            if (! refused && ! open.empty())
                pendingText.append (data, (size_t) length);
        }

        void startCdata() { endText(); }

        // A CDATA section is a text element even when it is empty.
        void endCdata() { addText (true); }

        /** Where JUCE's reader ends a run of text: at an element, a CDATA
            section or a processing instruction, but not at a comment. */
        void endText() { addText (false); }

        void addText (bool evenWhiteSpace)
        {
            if (refused || open.empty())
                return;

            auto content = valueOf (juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size()));
            pendingText.clear();

            if (! evenWhiteSpace && ! content.containsNonWhitespaceChars())
                return;

            if (! countElement())
                return;

            open.back().children.emplace_back (juce::XmlElement::createTextElement (content));
        }

        juce::String valueOf (const juce::String& text) const { return parkedText ? unparked (text) : text; }

        XML_Parser parser;
        const bool parkedText;
        std::vector<OpenElement> open;
        std::unique_ptr<juce::XmlElement> root;
        std::string pendingText;
        bool refused = false;
        int elementCount = 0, attributeCount = 0;
    };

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
    const auto length = text.getNumBytesAsUTF8();

    if (length > (size_t) maxDocumentBytes)
        return {};

    // The text is decoded already (by its byte-order mark, or as UTF-8), as
    // JUCE's reader took it: whatever encoding a declaration names, the
    // parser reads it as UTF-8.
    const Parser parser (XML_ParserCreate ("UTF-8"));

    if (parser == nullptr)
        return {};

    // In one piece: Expat scans an unfinished token afresh with every piece
    // that follows, so a long attribute fed in pieces would cost their
    // number times its length.
    const auto* utf8 = text.toRawUTF8();
    const auto parked = parkForbiddenReferences (utf8, length);

    if (parked.size() > (size_t) maxDocumentBytes)
        return {};

    return parked.empty() ? TreeBuilder (parser.get(), false).parse (utf8, (int) length)
                          : TreeBuilder (parser.get(), true).parse (parked.data(), (int) parked.size());
}

juce::ValueTree valueTreeFromElement (const juce::XmlElement& xml)
{
    if (holdsText (xml))
        return {};

    return juce::ValueTree::fromXml (xml);
}

} // namespace hollvane
