/*
 * Checks the built plug-in's audio through the host helpers. It compares the output against a
 * direct convolution of a known IR, an instance against a fresh one reopened from its saved state,
 * odd block sizes against whole announced blocks at three rates, and a mono bus against the same
 * convolution. Each test writes synthetic IR files into a temporary folder, loads an instance,
 * edits its saved XML through applyState, then prepares, renders and releases it. The noise and
 * the IRs come from seeded juce::Random, so every run feeds identical samples.
 */
#include "host/HostedPlugin.h"
#include "support/AudioFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    // Low-passed noise that decays. Each step moves low 30% of the way toward a fresh uniform
    // value in [-1, 1), and the envelope falls from 1 to about e^-5 ≈ 0.0067 at the last sample.
    juce::AudioBuffer<float> cabinet (int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> ir (1, length);
        juce::Random random (seed);
        float low = 0.0f;

        for (int i = 0; i < length; ++i)
        {
            low += 0.3f * ((random.nextFloat() * 2.0f - 1.0f) - low);
            ir.setSample (0, i, 0.8f * low * std::exp (-5.0f * (float) i / (float) length));
        }

        return ir;
    }

    juce::AudioBuffer<float> noise (int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> audio (2, length);
        juce::Random random (seed);

        // Each sample is uniform in [-0.25, 0.25): nextFloat gives [0, 1), shifted by 0.5 and
        // halved.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                audio.setSample (c, i, 0.5f * (random.nextFloat() - 0.5f));

        return audio;
    }

    /** Puts attributes and parameter values into the hosted plug-in's state. */
    void applyState (juce::AudioPluginInstance& plugin,
                     std::initializer_list<std::pair<const char*, juce::String>> attributes,
                     std::initializer_list<std::pair<const char*, float>> parameters)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation (blob);

        // A round trip through the saved blob. Attributes go on the element withPluginXml hands
        // over. A value is written only into a PARAM child whose id matches, so an unknown id
        // changes nothing.
        const auto edited = hosted::withPluginXml (blob, [&] (juce::XmlElement& xml)
        {
            for (const auto& [name, value] : attributes)
                xml.setAttribute (name, value);

            for (const auto& [id, value] : parameters)
                for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                    if (param->getStringAttribute ("id") == id)
                        param->setAttribute ("value", value);
        });

        plugin.setStateInformation (edited.getData(), (int) edited.getSize());
    }
} // namespace

TEST (HostedAudio, AKnownIrIsConvolvedAsAnOfflineConvolutionWould)
{
    const TempFolder folder;
    const auto ir = cabinet (6000, 1); // longer than the engines' head: their tails must join on time
    const auto irFile = folder.get().getChildFile ("known.wav");
    audio_files::write (irFile, ir, rate, 32);

    const auto plugin = hosted::load (rate, block);
    ASSERT_NE (plugin, nullptr);

    // Slot A alone at its own level, Refine 0 and the chain off: what comes
    // out is the input convolved with the file, lowered by the mix's 10 dB.
    applyState (*plugin, { { "irA", irFile.getFullPathName() }, { "irAAbsolute", "1" } },
                { { "refine", 0.0f }, { "blend", 0.0f } });

    plugin->prepareToPlay (rate, block);
    const auto input = noise (12288, 2);
    const auto output = hosted::render (*plugin, input, block);
    plugin->releaseResources();

    // 0.31622776 is 10^(-10/20), the 10 dB drop as a gain. Each output channel is checked against
    // its own input channel convolved with the file, and the test stops at the first sample off by
    // more than 2e-5.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.getSample (c, i), convolvedAt (input, c, ir, i) * 0.31622776, 2.0e-5)
                << "channel " << c << ", sample " << i;
}

TEST (HostedAudio, AProjectReopenedInAFreshInstanceSoundsTheSame)
{
    const TempFolder folder;
    const auto fileA = folder.get().getChildFile ("a.wav");
    const auto fileB = folder.get().getChildFile ("b.flac");
    audio_files::write (fileA, cabinet (2000, 3), 44100.0, 24);
    audio_files::write (fileB, cabinet (3000, 4), rate, 24);

    const auto original = hosted::load (rate, block);
    ASSERT_NE (original, nullptr);
    applyState (*original, { { "irA", fileA.getFullPathName() }, { "irB", fileB.getFullPathName() } },
                { { "refine", 1.2f }, { "body", 0.4f }, { "harsh", -0.5f }, { "blend", 0.35f },
                  { "guitarEqOn", 1.0f }, { "harshOn", 1.0f }, { "width", 70.0f } });

    juce::MemoryBlock project;
    original->getStateInformation (project);

    const auto reopened = hosted::load (rate, block);
    ASSERT_NE (reopened, nullptr);
    // The reopened instance gets only the saved blob and loads the IR files from the paths stored
    // in it.
    reopened->setStateInformation (project.getData(), (int) project.getSize());

    original->prepareToPlay (rate, block);
    reopened->prepareToPlay (rate, block);

    const auto input = noise (block * 40, 5);
    const auto first = hosted::render (*original, input, block);
    const auto second = hosted::render (*reopened, input, block);

    // Rules out a pass where both instances are silent.
    EXPECT_GT (first.getMagnitude (0, 0, first.getNumSamples()), 0.01f);

    // Exact equality: the same state and the same input must give the same samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (first.getSample (c, i), second.getSample (c, i)) << "channel " << c << ", sample " << i;

    original->releaseResources();
    reopened->releaseResources();
}

// Blocks go up to the size the host announced. VST3 forbids larger ones, and
// JUCE 7.0.5's VST3 client copies the host's input into scratch space of the
// announced size before the plug-in runs, so a larger block would overrun
// memory inside the wrapper; the processor's own handling of oversized
// blocks is tested directly in the unit tests.
TEST (HostedAudio, BlocksOfAnySizeSoundAsTheAnnouncedSizeDoesAtCommonRates)
{
    const TempFolder folder;
    const auto fileA = folder.get().getChildFile ("a.wav");
    const auto fileB = folder.get().getChildFile ("b.wav");
    audio_files::write (fileA, cabinet (6000, 7), rate, 32);
    audio_files::write (fileB, cabinet (4000, 8), rate, 32);

    constexpr int announced = 1024;
    // The sizes add up to 3557 samples, and the input is twice that long (7114), so the cycle of
    // sizes runs exactly twice and ends on the 1-sample block.
    const int sizes[] = { 32, 64, 100, 127, 256, 441, 512, 1000, 1024, 1 };
    int total = 0;

    for (const int size : sizes)
        total += size;

    const auto input = noise (2 * total, 9);

    for (const double hostRate : { 44100.0, 48000.0, 96000.0 })
    {
        // One instance runs the host's odd sizes, the other whole announced blocks.
        std::array<std::unique_ptr<juce::AudioPluginInstance>, 2> plugins;

        for (auto& plugin : plugins)
        {
            plugin = hosted::load (hostRate, announced);
            ASSERT_NE (plugin, nullptr);
            applyState (*plugin, { { "irA", fileA.getFullPathName() }, { "irB", fileB.getFullPathName() } },
                        { { "refine", 1.2f }, { "body", 0.4f }, { "harsh", -0.5f }, { "blend", 0.4f } });
            // Both instances are told the announced size, the largest block they may receive.
            plugin->setRateAndBufferSizeDetails (hostRate, announced);
            plugin->prepareToPlay (hostRate, announced);
        }

        auto odd = input;
        juce::MidiBuffer midi;

        // b counts blocks and picks the sizes in turn. n is cut to what is left, so a chunk never
        // runs past the buffer's end.
        for (int start = 0, b = 0; start < odd.getNumSamples(); start += sizes[b++ % (int) std::size (sizes)])
        {
            const int n = std::min (sizes[b % (int) std::size (sizes)], odd.getNumSamples() - start);
            // This buffer refers into odd's own memory, so processBlock leaves its output in odd
            // in place.
            juce::AudioBuffer<float> block (odd.getArrayOfWritePointers(), 2, start, n);
            plugins[0]->processBlock (block, midi);
        }

        const auto whole = hosted::render (*plugins[1], input, announced);
        EXPECT_GT (whole.getMagnitude (0, 0, whole.getNumSamples()), 0.01f);

        // A 2e-5 tolerance allows for rounding to differ when the processing is split at other
        // points.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (odd.getSample (c, i), whole.getSample (c, i), 2.0e-5)
                    << hostRate << " Hz, channel " << c << ", sample " << i;

        for (auto& plugin : plugins)
            plugin->releaseResources();
    }
}

TEST (HostedAudio, PlaysItsIrOnAMonoBus)
{
    const TempFolder folder;
    const auto ir = cabinet (3000, 5);
    const auto irFile = folder.get().getChildFile ("mono.wav");
    audio_files::write (irFile, ir, rate, 32);

    const auto plugin = hosted::load (rate, block);
    ASSERT_NE (plugin, nullptr);

    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The test stops here if the plug-in refuses a mono-in, mono-out layout.
    ASSERT_TRUE (plugin->setBusesLayout (mono));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 1);

    applyState (*plugin, { { "irA", irFile.getFullPathName() }, { "irAAbsolute", "1" } }, { { "refine", 0.0f } });
    plugin->prepareToPlay (rate, block);

    juce::AudioBuffer<float> input (1, 4096);
    // The mono input is the first channel of seeded stereo noise.
    input.copyFrom (0, 0, noise (4096, 3), 0, 0, 4096);
    const auto output = hosted::render (*plugin, input, block);
    plugin->releaseResources();

    for (int i = 0; i < input.getNumSamples(); ++i)
        ASSERT_NEAR (output.getSample (0, i), convolvedAt (input, 0, ir, i) * 0.31622776, 2.0e-5) << "sample " << i;
}
