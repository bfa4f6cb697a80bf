#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace hollvane
{

/** The state blob's attributes besides the parameters, on its root; index 0
    is slot A, 1 slot B. Presets carry the same blob and rewrite the paths. */
namespace StateAttributes
{
    inline constexpr const char* irPath[] = { "irA", "irB" };
    inline constexpr const char* irAbsolute[] = { "irAAbsolute", "irBAbsolute" };
    inline constexpr const char* lastIrDir[] = { "lastIrDirA", "lastIrDirB" };
    inline constexpr const char* postProfile = "postProfile";
}

/** The XML of a state blob (JUCE's binary XML form), or null when the bytes
    are no such blob. Blobs come back from any project file or preset, so
    this refuses what JUCE's own reader would only assert about: text that is
    not valid UTF-8. */
std::unique_ptr<juce::XmlElement> xmlFromStateBlob (const void* data, int sizeInBytes);

/** Parses XML text that came from outside (a project, a preset file) into
    the tree JUCE's own reader would make of it, without letting that reader
    see it; or gives null when it is no well-formed XML with valid names, or
    is shaped as no document of ours is: a document type declaration
    (entities), deep nesting, a flood of elements or attributes, or more
    bytes than the largest preset file. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text);

/** A value tree of an element, or an invalid tree when the element holds text
    anywhere (which no value tree can carry). */
juce::ValueTree valueTreeFromElement (const juce::XmlElement& xml);

} // namespace hollvane
