#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace hollvane
{

/** The user presets and the factory presets: their folders below the user's
    application-data folder (resolved afresh on every call), and the preset
    file format, written and read here alone. A preset file carries a state
    blob and the bytes of both slots' IR files; reading one restores those
    files into the preset IR cache and gives back the blob pointing at them.
    Message thread only. Every failure returns nothing (or false) and, when
    error is given, says why. */
class PresetLibrary
{
public:
    /** Writes the state with the bytes of the IR files behind irPaths (A, B;
        a path that names no readable file embeds nothing) to the preset file
        named after the trimmed name, replacing one of that name. */
    bool save (const juce::String& name, const juce::MemoryBlock& state,
               const std::array<juce::String, 2>& irPaths, juce::String* error) const;

    /** The state blob of a preset file, its IR paths pointing at the embedded
        IRs restored into the preset IR cache (empty for a slot without one).
        An embedded IR that the IR loader refuses restores nothing at all. */
    std::optional<juce::MemoryBlock> read (const juce::File& presetFile, juce::String* error) const;

    /** The user preset files, in natural order of their names. */
    juce::Array<juce::File> listUserPresets() const;

    /** The factory presets' names; a name's index is what factoryIr takes. */
    juce::StringArray factoryPresetNames() const;

    /** Writes out the factory IR bank where needed (the whole bank on the
        first choice, so that its folder can be browsed) and gives the cached
        file of the chosen factory IR. */
    std::optional<juce::File> factoryIr (int index, juce::String* error) const;
};

} // namespace hollvane
