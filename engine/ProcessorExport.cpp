// EXPORT IR: the static chain's response to a unit impulse, rendered in a
// private processor instance with the live settings and written as a WAV file.
// The live instance is only read, so its audio thread carries on undisturbed.

#include "engine/ExportIr.h"
#include "engine/Presets.h"
#include "engine/Processor.h"
#include "engine/SafeFileWrite.h"

using namespace hollvane;

namespace
{
    constexpr int renderBlockSize = 512;

    /** The file a slot's path names, or an empty File when there is none. */
    juce::File existingFile (const juce::String& path)
    {
        const auto file = fileFromStoredPath (path);
        return file.existsAsFile() ? file : juce::File();
    }

    /** Sends the impulse through the render instance in blocks of the size it
        was prepared for, into a stereo response of the given length. */
    juce::AudioBuffer<float> renderImpulse (HollvaneAudioProcessor& render, int length)
    {
        juce::AudioBuffer<float> response (2, length);
        response.clear();

        juce::AudioBuffer<float> block (2, renderBlockSize);
        juce::MidiBuffer midi;

        for (int position = 0; position < length;)
        {
            const int n = std::min (length - position, renderBlockSize);
            block.setSize (2, n, false, false, true);
            block.clear();

            if (position == 0)
                for (int c = 0; c < 2; ++c)
                    block.setSample (c, 0, 1.0f);

            midi.clear();
            render.processBlock (block, midi);

            for (int c = 0; c < 2; ++c)
                response.copyFrom (c, position, block, c, 0, n);

            position += n;
        }

        return response;
    }

    /** Part of the response as the bytes of a stereo 32-bit float WAV file,
        or nothing when JUCE's writer refuses. */
    std::optional<juce::MemoryBlock> wavFileBytes (const juce::AudioBuffer<float>& response, SampleRange range, double renderRate)
    {
        juce::MemoryBlock bytes;
        juce::WavAudioFormat wav;
        // The writer owns the stream only once it exists.
        auto stream = std::make_unique<juce::MemoryOutputStream> (bytes, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), renderRate, 2, 32, {}, 0));

        if (writer == nullptr)
            return std::nullopt;

        juce::ignoreUnused (stream.release());

        if (! writer->writeFromAudioSampleBuffer (response, range.start, range.length))
            return std::nullopt;

        writer.reset(); // brings the header up to date
        return bytes;
    }
} // namespace

bool HollvaneAudioProcessor::exportIr (const juce::File& target, juce::String* error)
{
    const auto stored = slots.getStoredSlots();
    const std::array<juce::File, 2> files { existingFile (stored[0].filePath), existingFile (stored[1].filePath) };

    if (files[0] == juce::File() && files[1] == juce::File())
        return reportFailure (error, "Load at least one IR before EXPORT IR.");

    const double renderRate = std::max (currentSampleRate.load(), 8000.0);
    const auto render = std::make_unique<HollvaneAudioProcessor>();

    render->parameters.replaceState (parameters.copyState());

    for (const auto* id : { ParamIds::postMode, ParamIds::palmMuteOn, ParamIds::harshDelta })
        render->setPlainParameterValue (id, 0.0f);

    // Prepared before the loads: a slot that is not yet playing installs its
    // IRs outright when its engines are prepared, so the impulse at the first
    // sample meets them instead of the engines' dry start.
    render->prepareToPlay (renderRate, renderBlockSize);

    juce::String loadError;
    const char* const loadFailures[] = { "Could not render IR A: ", "Could not render IR B: " };

    for (int slot = 0; slot < 2; ++slot)
        if (files[(size_t) slot] != juce::File()
            && ! render->loadIrFile (slot, files[(size_t) slot], &loadError, stored[(size_t) slot].absoluteLevel))
            return reportFailure (error, loadFailures[slot] + loadError);

    auto response = renderImpulse (*render, exportRenderLength (renderRate));

    // The audio path lowers its mix by 10 dB for the chain's headroom; the
    // exported IR stands for the cabinet at its own level.
    response.applyGain (std::sqrt (10.0f));

    const float peak = std::max (response.getMagnitude (0, 0, response.getNumSamples()),
                                 response.getMagnitude (1, 0, response.getNumSamples()));

    if (! (peak > 1.0e-9f))
        return reportFailure (error, "EXPORT IR produced silence.");

    const auto range = exportTrimRange (response, renderRate);
    const auto file = exportFileFor (target);

    if (! file.getParentDirectory().isDirectory())
        return reportFailure (error, "Save folder does not exist.");

    const auto bytes = wavFileBytes (response, range, renderRate);

    if (! bytes.has_value())
        return reportFailure (error, "Could not write imported IR file.");

    // Written whole through a temporary file: a disk that fills up midway
    // leaves an earlier file of the name as it was, and no broken WAV.
    switch (writeFileSafely (file, bytes->getData(), bytes->getSize()))
    {
        case SafeWrite::done:           return true;
        case SafeWrite::couldNotCreate: return reportFailure (error, "Could not create imported IR file.");
        case SafeWrite::couldNotWrite:  break;
    }

    return reportFailure (error, "Could not write imported IR file.");
}
