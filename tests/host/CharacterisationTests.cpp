// A fixed scene rendered through the bundle and compared with what the
// plug-in rendered when the scene was recorded, together with the state blob
// it saved: a change of the engine's structure must not change what a user
// hears or what a project stores. Set HOLLVANE_RECORD_SCENES=1 to record the
// scenes afresh (only when a change of the sound is intended).

#include "host/HostedPlugin.h"
#include "support/AudioFiles.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

namespace
{
    constexpr const char* folderToken = "@IR_FOLDER@";

    struct Scene
    {
        const char* name;
        double sampleRate;
        int blockSize;
    };

    juce::File recordedScenes()
    {
        return juce::File (HOLLVANE_TEST_FIXTURES).getChildFile ("scenes");
    }

    bool recording()
    {
        return juce::SystemStats::getEnvironmentVariable ("HOLLVANE_RECORD_SCENES", {}) == "1";
    }

    juce::AudioBuffer<float> cabinet (int channels, int length, juce::int64 seed)
    {
        juce::AudioBuffer<float> ir (channels, length);
        juce::Random random (seed);

        for (int c = 0; c < channels; ++c)
        {
            float low = 0.0f;

            for (int i = 0; i < length; ++i)
            {
                low += 0.35f * ((random.nextFloat() * 2.0f - 1.0f) - low);
                ir.setSample (c, i, 0.9f * low * std::exp (-4.0f * (float) i / (float) length));
            }
        }

        return ir;
    }

    /** Noise over two slow tones, with a loud burst that works the palm-mute detector. */
    juce::AudioBuffer<float> guitarLike (int length, double sampleRate)
    {
        juce::AudioBuffer<float> audio (2, length);
        juce::Random random (77);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
            {
                const double t = i / sampleRate;
                const float burst = (i > length / 3 && i < length / 2) ? 0.6f : 0.15f;
                audio.setSample (c, i, burst * (float) std::sin (2.0 * juce::MathConstants<double>::pi * (82.4 + 30.0 * c) * t)
                                           + 0.1f * (random.nextFloat() - 0.5f));
            }

        return audio;
    }

    void setParameters (juce::XmlElement& xml, std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            for (auto* param : xml.getChildWithTagNameIterator ("PARAM"))
                if (param->getStringAttribute ("id") == id)
                    param->setAttribute ("value", value);
    }

    std::unique_ptr<juce::XmlElement> pluginXmlOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock blob;
        plugin.getStateInformation (blob);
        std::unique_ptr<juce::XmlElement> result;

        hosted::withPluginXml (blob, [&] (juce::XmlElement& xml) { result = std::make_unique<juce::XmlElement> (xml); });
        return result;
    }

    /** The scene's output and the state it saves, with the IR folder's path
        written as a token so that the text does not depend on where it ran. */
    struct Rendered
    {
        juce::AudioBuffer<float> output;
        juce::String state;
    };

    Rendered renderScene (const Scene& scene)
    {
        const TempFolder folder;
        const auto fileA = folder.get().getChildFile ("cab a.wav");
        const auto fileB = folder.get().getChildFile ("cab b.wav");
        audio_files::write (fileA, cabinet (1, 2400, 11), 44100.0, 24);
        audio_files::write (fileB, cabinet (2, 3100, 12), 48000.0, 32);

        const auto plugin = hosted::load (scene.sampleRate, scene.blockSize);

        if (plugin == nullptr)
            return {};

        juce::MemoryBlock blob;
        plugin->getStateInformation (blob);

        const auto edited = hosted::withPluginXml (blob, [&] (juce::XmlElement& xml)
        {
            xml.setAttribute ("irA", fileA.getFullPathName());
            xml.setAttribute ("irB", fileB.getFullPathName());
            xml.setAttribute ("irBAbsolute", "1"); // B keeps its own, far from normalised, level
            setParameters (xml, { { "refine", 1.3f }, { "body", 0.45f }, { "harsh", -0.6f },
                                           { "blend", 0.4f }, { "levelA", -2.5f }, { "levelB", 1.5f },
                                           { "tiltA", 2.0f }, { "tiltB", -1.5f },
                                           { "guitarEqOn", 1.0f }, { "guitarEqHp", 95.0f }, { "guitarEqLp", 7200.0f },
                                           { "guitarEq250", -2.0f }, { "guitarEqPresence", 3.0f },
                                           { "harshOn", 1.0f }, { "harshReduction", 4.0f },
                                           { "palmMuteOn", 1.0f }, { "palmMuteThreshold", -20.0f }, { "monoMaker", 140.0f }, { "width", 70.0f } });
        });

        plugin->setStateInformation (edited.getData(), (int) edited.getSize());
        plugin->prepareToPlay (scene.sampleRate, scene.blockSize);

        const int blocks = 300;
        const auto input = guitarLike (blocks * scene.blockSize, scene.sampleRate);
        const int half = blocks / 2 * scene.blockSize;

        // The second half starts with moves that glide: the ramps are part of the scene.
        juce::AudioBuffer<float> first (2, half), second (2, input.getNumSamples() - half);
        first.copyFrom (0, 0, input, 0, 0, half);
        first.copyFrom (1, 0, input, 1, 0, half);
        second.copyFrom (0, 0, input, 0, half, second.getNumSamples());
        second.copyFrom (1, 0, input, 1, half, second.getNumSamples());

        Rendered result;
        result.output.setSize (2, input.getNumSamples());
        const auto a = hosted::render (*plugin, first, scene.blockSize);

        // Normalised values: Body -0.3, IR B tilt +1 dB, blend 0.7.
        for (const auto& [name, normalised] : { std::pair { "Body", 0.35f }, std::pair { "IR B Tilt", 7.0f / 12.0f },
                                                std::pair { "IR Blend", 0.7f } })
            if (auto* p = hosted::findParameter (*plugin, name))
                p->setValueNotifyingHost (normalised);

        const auto b = hosted::render (*plugin, second, scene.blockSize);
        plugin->releaseResources();

        for (int c = 0; c < 2; ++c)
        {
            result.output.copyFrom (c, 0, a, c, 0, a.getNumSamples());
            result.output.copyFrom (c, half, b, c, 0, b.getNumSamples());
        }

        if (const auto xml = pluginXmlOf (*plugin))
            result.state = xml->toString().replace (folder.get().getFullPathName(), folderToken);

        return result;
    }
} // namespace

class Characterisation : public testing::TestWithParam<Scene>
{
};

TEST_P (Characterisation, TheSceneSoundsAndSavesAsRecorded)
{
    const auto& scene = GetParam();
    const auto rendered = renderScene (scene);
    ASSERT_GT (rendered.output.getNumSamples(), 0);
    ASSERT_GT (rendered.output.getMagnitude (0, rendered.output.getNumSamples()), 0.01f);

    const auto audioFile = recordedScenes().getChildFile (juce::String (scene.name) + ".wav");
    const auto stateFile = recordedScenes().getChildFile (juce::String (scene.name) + ".xml");

    if (recording())
    {
        recordedScenes().createDirectory();
        audio_files::write (audioFile, rendered.output, scene.sampleRate, 32);
        ASSERT_TRUE (stateFile.replaceWithText (rendered.state));
        GTEST_SKIP() << "recorded " << audioFile.getFullPathName();
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (audioFile));
    ASSERT_NE (reader, nullptr) << audioFile.getFullPathName();
    ASSERT_EQ ((int) reader->lengthInSamples, rendered.output.getNumSamples());

    juce::AudioBuffer<float> recorded (2, (int) reader->lengthInSamples);
    reader->read (&recorded, 0, recorded.getNumSamples(), 0, true, true);

    // Bit for bit on the machine that recorded it; FFT code paths chosen for
    // another processor may round differently in the last bits.
    float worst = 0.0f;

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < recorded.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (recorded.getSample (c, i) - rendered.output.getSample (c, i)));

    EXPECT_LE (worst, 1.0e-6f) << scene.name;
    EXPECT_EQ (rendered.state, stateFile.loadFileAsString()) << scene.name;
}

INSTANTIATE_TEST_SUITE_P (Scenes, Characterisation,
                          testing::Values (Scene { "scene-48000-128", 48000.0, 128 },
                                           Scene { "scene-44100-61", 44100.0, 61 }),
                          [] (const auto& sceneInfo) { return juce::String (sceneInfo.param.name).replaceCharacter ('-', '_').toStdString(); });
