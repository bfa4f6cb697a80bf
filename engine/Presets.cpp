// The rules behind presets and the factory preset list: folders, file
// names, base-64 and the factory bank's names and setting.

#include "engine/Presets.h"

#include "engine/FactoryBank.h"
#include "engine/IrFiles.h"
#include "engine/StateXml.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace hollvane
{

//==============================================================================
namespace
{
    // Resolved afresh on each call, so a change to the user's application-data location between
    // calls is picked up; the presets folder and both caches hang below this one.
    juce::File hollvaneUserFolder()
    {
        return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("Ondrel")
                   .getChildFile ("Hollvane");
    }

    // The UTF-8 byte length is the measure maxFileNameBytes limits; the cast lets it mix with the
    // int byte budgets below.
    int utf8Bytes (const juce::String& text)
    {
        return static_cast<int> (text.getNumBytesAsUTF8());
    }

    /** FNV-1a over the UTF-8 bytes, as eight hex digits: the same on every
        platform and in every version, unlike a library's string hash. */
    juce::String nameHash (const juce::String& text)
    {
        // Each byte is XORed in and then multiplied, wrapping modulo 2^32 as unsigned arithmetic
        // does; going through uint8_t keeps bytes above 127 from being sign-extended before the
        // XOR.
        std::uint32_t hash = 2166136261u;

        for (const char* p = text.toRawUTF8(); *p != 0; ++p)
            hash = (hash ^ static_cast<std::uint8_t> (*p)) * 16777619u;

        // Padding keeps a hash with leading zero nibbles at eight digits, so the "~" plus hash
        // always takes nine bytes of a shortened name.
        return juce::String::toHexString (static_cast<juce::int64> (hash)).paddedLeft ('0', 8);
    }

    /** 64-bit FNV-1a over the bytes, as sixteen hex digits: wide enough that
        two IRs in one cache folder never meet by chance. */
    juce::String contentHash (const juce::MemoryBlock& content)
    {
        std::uint64_t hash = 14695981039346656037ull;
        const auto* bytes = static_cast<const std::uint8_t*> (content.getData());

        // Same scheme as nameHash, but over raw bytes rather than a string, so bytes of zero
        // inside the data are hashed instead of ending the loop.
        for (size_t i = 0; i < content.getSize(); ++i)
            hash = (hash ^ bytes[i]) * 1099511628211ull;

        return juce::String::toHexString (static_cast<juce::int64> (hash)).paddedLeft ('0', 16);
    }

    /** Whether an audio format reads files by this name's extension. */
    bool hasAudioFileExtension (const juce::String& name)
    {
        // The last dot decides, so "cab.ir.wav" is judged by ".wav"; a name without a dot has no
        // extension at all.
        const auto dot = name.lastIndexOfChar ('.');

        if (dot < 0)
            return false;

        // A fresh manager with only the basic formats registered decides which extensions count;
        // the extension passed keeps its leading dot.
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        return formats.findFormatForFileExtension (name.substring (dot)) != nullptr;
    }
} // namespace

juce::File presetsFolder()       { return hollvaneUserFolder().getChildFile ("Presets"); }
juce::File presetIrCacheFolder() { return hollvaneUserFolder().getChildFile ("PresetIRCache"); }
juce::File factoryIrCacheFolder() { return hollvaneUserFolder().getChildFile ("FactoryIRCache"); }

// Sums each character's UTF-8 length and stops at the first one that would pass maxBytes without
// counting it, so only whole characters are kept: for "aé" and 2 bytes, "a" takes 1, "é" brings 3,
// and "a" is returned. Zero or a negative budget gives an empty string.
juce::String cutToBytes (const juce::String& text, int maxBytes)
{
    int bytes = 0;
    int length = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++length)
    {
        bytes += static_cast<int> (juce::CharPointer_UTF8::getBytesRequiredFor (p.getAndAdvance()));

        if (bytes > maxBytes)
            break;
    }

    return text.substring (0, length);
}

juce::File fileDirectlyIn (const juce::File& folder, const juce::String& name)
{
    // Empty parts, the dot names and any separator are refused outright; everything else is still
    // checked after the path is built.
    if (folder == juce::File() || name.isEmpty() || name == "." || name == ".." || name.containsAnyOf ("/\\"))
        return {};

    // Built as a full path rather than through getChildFile, which takes a
    // leading "~" for a home folder and leading dots for steps up.
    const juce::File file (folder.getFullPathName() + juce::File::getSeparatorString() + name);

    // Any name that the File constructor would reinterpret, so that the result lands elsewhere or
    // reads back under another name, gives an empty File.
    if (file.getParentDirectory() != folder || file.getFileName() != name)
        return {};

    return file;
}

bool reportFailure (juce::String* error, const juce::String& message)
{
    if (error != nullptr)
        *error = message;

    return false;
}

bool naturallyBefore (const juce::String& a, const juce::String& b)
{
    // The true makes the comparison case-sensitive.
    return a.compareNatural (b, true) < 0;
}

//==============================================================================
juce::String presetFileName (const juce::String& presetName)
{
    // The stem's budget leaves room for the extension: 255 minus the 9 bytes of ".hvpreset" leaves
    // 246, so the whole name never passes maxFileNameBytes.
    const auto extensionBytes = utf8Bytes (presetFileExtension);
    const auto stem = cutToBytes (juce::File::createLegalFileName (presetName), maxFileNameBytes - extensionBytes);

    if (stem.trim().isEmpty())
        return {};

    return stem + presetFileExtension;
}

bool decodeBase64 (const juce::String& text, juce::MemoryBlock& result)
{
    const int dot = text.indexOfChar ('.');

    // One to ten digits before the point: an empty count is refused, and ten digits keep
    // getLargeIntValue well inside int64 before the int check below.
    if (dot <= 0 || dot > 10 || ! text.substring (0, dot).containsOnly ("0123456789"))
        return false;

    const auto count = text.substring (0, dot).getLargeIntValue();
    const auto bitsAfterDot = (juce::int64) (text.length() - dot - 1) * 6;

    // "3.abcd" asks for 24 bits against 4 characters, 24 bits, and decodes; "100.ab" asks for 800
    // bits against 12 and is refused before anything is allocated.
    if (count > std::numeric_limits<int>::max() || count * 8 > bitsAfterDot)
        return false;

    return result.fromBase64Encoding (text);
}

juce::String presetIrCacheName (const juce::File& presetFile, int slot, const juce::String& embeddedName)
{
    const bool slotA = slot == 0;
    auto irName = juce::File::createLegalFileName (embeddedName);

    // Legalising can leave nothing, as for an empty embedded name, and then the slot's default
    // name is used.
    if (irName.isEmpty())
        irName = slotA ? "IR_A.wav" : "IR_B.wav";

    // "cab.txt" becomes "cab.txt.wav", so irName always carries a dot from here on.
    if (! hasAudioFileExtension (irName))
        irName << ".wav";

    // The preset file's own stem comes first, so two presets embedding IRs of the same name get
    // different cache files.
    auto presetPart = juce::File::createLegalFileName (presetFile.getFileNameWithoutExtension());
    const juce::String slotPart = slotA ? "_A_" : "_B_";
    const auto name = presetPart + slotPart + irName;

    if (utf8Bytes (name) <= maxFileNameBytes)
        return name;

    // Too long to be a file name, so the preset could never be restored.
    // Shortened by whole characters: the IR's name first to at most half the
    // room, keeping the extension by which it is read, then the preset's
    // part; a hash of the full name keeps shortened names of different
    // presets and IRs apart.
    const auto hash = "~" + nameHash (name);
    // 120 bytes is about half of 255; the rest goes to the preset part, the slot part and the
    // hash.
    constexpr int irRoom = 120;

    if (utf8Bytes (irName) > irRoom)
    {
        const auto extension = irName.fromLastOccurrenceOf (".", true, false);
        // The extension is dropped by characters and budgeted in bytes, then put back after the
        // cut stem.
        irName = cutToBytes (irName.dropLastCharacters (extension.length()), irRoom - utf8Bytes (extension)) + extension;
    }

    // For a 120-byte IR name: 255 minus 3 for "_A_", 120 and 9 for the hash leaves 123 bytes for
    // the preset part. The hash precedes the slot part so that the IR's extension stays last.
    presetPart = cutToBytes (presetPart, maxFileNameBytes - utf8Bytes (slotPart) - utf8Bytes (irName) - utf8Bytes (hash));
    return presetPart + hash + slotPart + irName;
}

juce::String contentTaggedName (const juce::String& cacheName, const juce::MemoryBlock& content, int further)
{
    const int dot = cacheName.lastIndexOfChar ('.');
    // A dot at position 0, as in ".wav", counts as stem, not extension.
    const auto extension = dot > 0 ? cacheName.substring (dot) : juce::String();
    const auto stem = cacheName.dropLastCharacters (extension.length());
    auto tag = "~" + contentHash (content);

    // The alternatives read ~hash, ~hash-1, ~hash-2 and so on, one for each further value.
    if (further > 0)
        tag << "-" << further;

    // Only the stem is cut, so tag and extension always survive whole.
    return cutToBytes (stem, maxFileNameBytes - utf8Bytes (tag) - utf8Bytes (extension)) + tag + extension;
}

//==============================================================================
juce::String factoryDisplayName (const juce::String& fileName)
{
    // Only a backslash counts as a folder separator; without one, -1 plus 1 starts at 0.
    // "Cabs\Room 1.wav" gives "Room 1".
    const auto afterFolder = fileName.substring (fileName.lastIndexOfChar ('\\') + 1);
    const int dot = afterFolder.lastIndexOfChar ('.');
    return (dot >= 0 ? afterFolder.substring (0, dot) : afterFolder).trim();
}

std::vector<FactoryPresetEntry> factoryPresetList()
{
    std::vector<FactoryPresetEntry> entries;

    // Resources without a file name, or whose display name trims to nothing, are left out, so
    // indices count listed entries only.
    for (const char* resourceName : factoryResourceNames)
    {
        const char* fileName = getFactoryResourceFileName (resourceName);

        if (fileName == nullptr)
            continue;

        if (auto displayName = factoryDisplayName (juce::String::fromUTF8 (fileName)); displayName.isNotEmpty())
            entries.push_back ({ std::move (displayName), resourceName });
    }

    // A stable sort keeps resource order among equal display names, so an index always names the
    // same entry.
    std::stable_sort (entries.begin(), entries.end(), [] (const auto& a, const auto& b)
                      { return naturallyBefore (a.displayName, b.displayName); });
    return entries;
}

juce::String factoryCacheFileName (const juce::String& displayName)
{
    // Always ".wav", whatever extension the resource's own file name had.
    return juce::File::createLegalFileName (displayName) + ".wav";
}

const std::array<PlainSetting, numParameters>& factoryParameterSet()
{
    // Built at compile time and returned by reference; since entries are applied in this order,
    // moving one changes when its parameter is set.
    static constexpr std::array<PlainSetting, numParameters> settings {{
        { ParamIds::refine, 1.66f },           { ParamIds::body, 0.0f },
        { ParamIds::soul, 0.0f },              { ParamIds::unityGain, 0.0f },
        { ParamIds::postMode, 0.0f },          { ParamIds::fxBypass, 0.0f },
        { ParamIds::blend, 1.0f },             { ParamIds::levelA, 0.0f },
        { ParamIds::levelB, 0.0f },            { ParamIds::tiltA, 1.5f },
        { ParamIds::tiltB, 0.0f },             { ParamIds::levelLink, 0.0f },
        { ParamIds::tiltLink, 0.0f },          { ParamIds::postTilt, 0.0f },
        { ParamIds::guitarEqOn, 1.0f },        { ParamIds::guitarEqHp, 89.87f },
        { ParamIds::guitarEqLp, 7885.94f },    { ParamIds::guitarEq150, 0.0f },
        { ParamIds::guitarEq250, 0.0f },       { ParamIds::guitarEqLowMid, -1.9826f },
        { ParamIds::guitarEq800, 0.0f },       { ParamIds::guitarEqMid, -2.8136f },
        { ParamIds::guitarEqPresence, -2.972f }, { ParamIds::guitarEq6k, 0.0f },
        { ParamIds::harshOn, 1.0f },           { ParamIds::harshDelta, 0.0f },
        { ParamIds::harshFrequency, 2400.0f }, { ParamIds::harshReduction, 6.0f },
        { ParamIds::harshOctaves, 1.0f },      { ParamIds::harshHfComp, 1.5f },
        { ParamIds::palmMuteOn, 1.0f },        { ParamIds::palmMuteThreshold, -19.2f },
        { ParamIds::palmMuteRange, 3.0f },     { ParamIds::stereoLr, 0.0f },
        { ParamIds::monoMaker, 0.0f },         { ParamIds::width, 100.0f },
    }};

    return settings;
}

} // namespace hollvane
