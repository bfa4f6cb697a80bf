#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace hollvane
{

/** What the editor shows of one IR slot. */
struct IrSlotInfo
{
    bool loaded = false;
    juce::String fileName;
    juce::String fullPath;
    std::vector<float> waveform;

    bool operator== (const IrSlotInfo&) const = default;
};

inline constexpr int waveformPoints = 220;

/** The 220-point overview of an IR: each bin the largest absolute sample of
    its stretch over all channels, divided by the largest bin. */
std::vector<float> makeWaveform (const juce::AudioBuffer<float>& ir);

/** The text after a path's last separator, '/' or '\' (a path saved on
    another system may use either); the whole path when it has none. */
juce::String fileNameOfPath (const juce::String& path);

/** The file a stored path names (from a state blob, a preset, a slot), or an
    empty File when the text is no absolute path: such text comes from any
    project or preset, and JUCE takes a relative one for a programming error. */
juce::File fileFromStoredPath (const juce::String& path);

/** An IR as read from its file. */
struct IrFileContents
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

/** The most frames an IR file gives: two seconds even at 768 kHz. */
inline constexpr juce::int64 maxIrFrames = 1 << 21;

/** The largest sample magnitude an IR may hold: 120 dB above full scale, far
    beyond any recording, yet low enough that no sum the engine forms from
    the longest IR can overflow a float. */
inline constexpr float maxIrSampleMagnitude = 1.0e6f;

/** The most of an IR file that is read: four times what the loader ever
    takes from a file (two seconds of at most maxIrFrames in two 32-bit
    channels), which leaves room for more channels and for what comes before
    the samples. Of a longer file (a long recording) only that much is read,
    which holds its first two seconds. */
inline constexpr juce::int64 maxIrBytesRead = juce::int64 { 64 } << 20;

/** Reads the first two seconds and at most two channels of an audio file.
    IR files come from anywhere (folders, drag and drop, shared presets), so
    the length a header claims is bounded by two seconds of its rate, by
    maxIrFrames and, for uncompressed formats, by what the file's size can
    hold, before anything is allocated. Only regular files are opened (a
    FIFO would block, a device never end), and each is read once, up to
    maxIrBytesRead, so that everything below sees one version of a file
    that is replaced meanwhile. A compressed file must decode the frames it
    announces, and at least one, and every sample must be finite and within
    maxIrSampleMagnitude. Returns false with one of the messages "File not
    found", "Unsupported audio file" (also for a file that is no regular
    file) or "Could not read impulse" (also for a file cut short or holding
    samples no IR can). */
bool readIrFile (juce::AudioFormatManager& formats, const juce::File& file, IrFileContents& result, juce::String& error);

/** readIrFile for the whole of a file already in memory (an IR embedded in
    a preset, say), with its checks and messages but for "File not found".
    The format is chosen by the extension of fileName, as for a file of that
    name. */
bool readIrFromMemory (juce::AudioFormatManager& formats, const juce::MemoryBlock& bytes, const juce::String& fileName,
                       IrFileContents& result, juce::String& error);

} // namespace hollvane
