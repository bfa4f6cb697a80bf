#pragma once

#include "engine/IrFiles.h"
#include "engine/Parameters.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <array>
#include <optional>
#include <vector>

namespace hollvane
{

//==============================================================================
// Where presets and the IR caches live. Resolved afresh on every call, below
// the user's application-data folder as it is at that moment.

juce::File presetsFolder();
juce::File presetIrCacheFolder();
juce::File factoryIrCacheFolder();

inline constexpr const char* presetFileExtension = ".hvpreset";

/** The most bytes of UTF-8 a file name may take: the limit of the file
    systems a user's folders live on (and within Windows' 255 UTF-16 units). */
inline constexpr int maxFileNameBytes = 255;

/** The longest start of text, in whole characters, that fits maxBytes of UTF-8. */
juce::String cutToBytes (const juce::String& text, int maxBytes);

/** The file of that name directly inside folder, or an empty File when the
    name could land anywhere else: names come from preset files and from the
    user, and JUCE reads a leading "~" or "." as a path of its own. */
juce::File fileDirectlyIn (const juce::File& folder, const juce::String& name);

/** Writes message to error when there is one; always false, for returning. */
bool reportFailure (juce::String* error, const juce::String& message);

/** Orders Strings as every list the user sees is ordered: digit runs by
    value, other characters by code, so upper case comes first. */
bool naturallyBefore (const juce::String& a, const juce::String& b);

//==============================================================================
// Names in the user preset file and the preset IR cache.

/** The file name of a user preset: the name made legal as a file name and
    ".hvpreset", with the name cut by whole characters where the file name
    would pass maxFileNameBytes; empty when no visible character is left, as
    for "???", which would otherwise be the hidden file ".hvpreset". */
juce::String presetFileName (const juce::String& presetName);

/** The largest IR file a preset embeds: as much as the loader reads of any
    file, so that what is embedded is checked whole when a preset loads. */
inline constexpr juce::int64 maxEmbeddedIrBytes = maxIrBytesRead;

/** The largest preset file read: two embedded IRs of maxEmbeddedIrBytes in
    JUCE's base-64 form (four characters for three bytes), and room for the
    state blob and the XML around them. savePreset never writes anything
    larger; an earlier build embedded IR files of any size, and a preset
    around such a file is refused as too large, never read whole. */
inline constexpr juce::int64 maxPresetFileBytes = 2 * (maxEmbeddedIrBytes / 3 * 4 + 64) + (juce::int64 { 4 } << 20);

/** JUCE's own base-64 form ("count.data"), refusing a count that the data
    after the point cannot hold, which JUCE's decoder would allocate as asked. */
bool decodeBase64 (const juce::String& text, juce::MemoryBlock& result);

/** The name in "PresetIRCache" of the IR a preset file embeds for a slot
    (0 is A, any other value B), e.g. Lead_A_Room 1.wav. The embedded name
    keeps its extension when an audio format reads files by it (cab.flac,
    cab.ogg), so that the cached copy reads back; any other name gets
    ".wav". A name that would pass maxFileNameBytes is shortened (see the
    definition) so that every preset can be restored, whatever its file and
    IR are called. */
juce::String presetIrCacheName (const juce::File& presetFile, int slot, const juce::String& embeddedName);

/** The cache name for content that differs from what a cache file of that
    name already holds: a hash of the content before the extension, e.g.
    Lead_A_Room 1~0123456789abcdef.wav, shortened by whole characters to fit
    maxFileNameBytes. The same content always gets the same name. A file of
    that name can hold other bytes too (an embedded IR may itself be named
    so), hence the further names, ~0123456789abcdef-1, -2 and on. */
juce::String contentTaggedName (const juce::String& cacheName, const juce::MemoryBlock& content, int further = 0);

//==============================================================================
// The factory bank as a preset list.

/** One factory preset: the name the user sees and its embedded resource. */
struct FactoryPresetEntry
{
    juce::String displayName;
    juce::String resourceName;
};

/** A factory IR's file name without folder and extension, trimmed. */
juce::String factoryDisplayName (const juce::String& fileName);

/** Every embedded IR with a display name, in natural order of those names. */
std::vector<FactoryPresetEntry> factoryPresetList();

/** A factory IR's file name in "FactoryIRCache". */
juce::String factoryCacheFileName (const juce::String& displayName);

struct PlainSetting
{
    const char* id;
    float value;
};

/** The setting every factory choice applies, in the order it applies it. */
const std::array<PlainSetting, numParameters>& factoryParameterSet();

} // namespace hollvane
