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
        juce::MemoryOutputStream out;

        for (int i = 0; i < depth; ++i)
            out << "<a>";

        for (int i = 0; i < depth; ++i)
            out << "</a>";

        return out.toString();
    }

    inline juce::String manyAttributes (int count)
    {
        juce::MemoryOutputStream out;
        out << "<HollvaneState";

        for (int i = 0; i < count; ++i)
            out << " a" << i << "=\"1\"";

        out << "/>";
        return out.toString();
    }
} // namespace hostile_xml
