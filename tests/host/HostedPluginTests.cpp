/*
 * Loads the built plug-in through the hosted helpers and checks it as a host would see it: its
 * description, parameter list and order, buses and accepted layouts, reported tail, and how it
 * handles state blobs. Each test loads its own instance, and the state test loads a second one.
 * The switch test writes values and then pumps the message loop. It waits until the plug-in's
 * snapped answer, and JUCE's echo of that answer, have been handled before it reads a value back.
 */
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    // Compared by position with the plug-in's first 36 parameters. The wrapper's Bypass follows at
    // index 36, so adding a parameter means changing this table, the expected count of 37 and
    // every loop bound of 36 below.
    const char* const parameterNamesInOrder[] = {
        "Refine", "Body", "Soul", "Unity Gain", "Post Mode", "FX Bypass", "IR Blend", "IR A Level",
        "IR B Level", "IR A Tilt", "IR B Tilt", "IR Volume Link", "IR Tilt Link", "POST Tilt EQ", "Guitar EQ",
        "Guitar EQ HP", "Guitar EQ LP", "Guitar EQ 150 Hz", "Guitar EQ 250 Hz", "Guitar EQ 400 Hz",
        "Guitar EQ 800 Hz", "Guitar EQ 2.2 kHz", "Guitar EQ 4 kHz", "Guitar EQ 6 kHz", "Harsh Control",
        "Harsh Delta", "Harsh Frequency", "Harsh Reduction", "Harsh Bands", "Harsh HF Compensation",
        "Palm Mute Control", "Palm Mute Threshold", "Palm Mute Range", "Stereo L/R IR Mode", "Mono Maker", "Width"
    };

    // One input and one output bus, to match the plug-in's single pair, so that
    // checkBusesLayoutSupported judges only the channel sets.
    juce::AudioProcessor::BusesLayout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (in);
        layout.outputBuses.add (out);
        return layout;
    }
} // namespace

TEST (HostedPlugin, BundleDescribesAStereoEffectByOndrel)
{
    const auto d = hosted::describe();
    EXPECT_EQ (d.name, "Hollvane");
    EXPECT_EQ (d.manufacturerName, "Ondrel");
    EXPECT_EQ (d.version, "1.2.1");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_TRUE (d.category.contains ("Fx")) << d.category;
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (HostedPlugin, ExposesItsParametersInTableOrderThenTheWrappersBypass)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getName(), "Hollvane");

    const auto& params = plugin->getParameters();
    // 36 parameters of the plug-in's own plus the wrapper's Bypass.
    ASSERT_EQ (params.size(), 37);

    for (int i = 0; i < 36; ++i)
        EXPECT_EQ (params[i]->getName (100), parameterNamesInOrder[i]) << "position " << i;

    EXPECT_EQ (params[36]->getName (100), "Bypass");
    EXPECT_EQ (plugin->getBypassParameter(), params[36]);
}

TEST (HostedPlugin, HasNamedStereoBusesAndAcceptsOnlyMatchingMonoOrStereo)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);

    using Set = juce::AudioChannelSet;
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::mono(), Set::stereo())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (layoutOf (Set::create5point1(), Set::create5point1())));
}

TEST (HostedPlugin, ReportsAQuarterSecondTail)
{
    const auto plugin = hosted::load (48000.0, 256);
    ASSERT_NE (plugin, nullptr);
    // The tail is read after prepareToPlay with the same rate and block size that load was given,
    // and the resources are released afterwards.
    plugin->prepareToPlay (48000.0, 256);
    EXPECT_NEAR (plugin->getTailLengthSeconds(), 0.25, 1.0e-6);
    plugin->releaseResources();
}

TEST (HostedPlugin, StateRestoresEveryParameterInANewInstance)
{
    const auto source = hosted::load();
    ASSERT_NE (source, nullptr);

    const std::pair<const char*, float> changes[] = {
        { "Refine", 0.8f }, { "IR Blend", 0.25f }, { "Guitar EQ", 1.0f }, { "Guitar EQ LP", 0.3f },
        { "Harsh Bands", 1.0f }, { "Width", 0.4f }, { "Unity Gain", 1.0f }, { "Palm Mute Threshold", 0.1f },
    };

    // A name that findParameter does not find is skipped here without failing the test.
    for (const auto& [name, value] : changes)
        if (auto* p = hosted::findParameter (*source, name))
            p->setValueNotifyingHost (value);

    juce::MemoryBlock blob;
    source->getStateInformation (blob);
    ASSERT_GT (blob.getSize(), 0u);

    const auto restored = hosted::load();
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (blob.getData(), (int) blob.getSize());

    const auto& before = source->getParameters();
    const auto& after = restored->getParameters();
    ASSERT_EQ (before.size(), after.size());

    // Normalised values of the plug-in's own parameters are compared position by position, within
    // 1e-4. The wrapper's Bypass at index 36 is left out.
    for (int i = 0; i < 36; ++i)
        EXPECT_NEAR (after[i]->getValue(), before[i]->getValue(), 1.0e-4f) << before[i]->getName (100);

    // These two checks prove the changes reached the source. If the writes had not taken effect,
    // both instances would hold the defaults and the loop above would still pass.
    EXPECT_NEAR (hosted::findParameter (*restored, "IR Blend")->getValue(), 0.25f, 1.0e-4f);
    EXPECT_EQ (hosted::findParameter (*restored, "Harsh Bands")->getValue(), 1.0f);
}

TEST (HostedPlugin, GarbageStateLeavesTheParametersAlone)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    std::vector<float> before;
    for (auto* p : plugin->getParameters())
        before.push_back (p->getValue());

    juce::Random random (7);
    // 333 bytes from seed 7 give the same junk on every run. After that blob, a null, zero-length
    // blob follows, and every value, Bypass included, must stay exactly as it was.
    juce::MemoryBlock junk (333);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = (char) random.nextInt (256);

    plugin->setStateInformation (junk.getData(), (int) junk.getSize());
    plugin->setStateInformation (nullptr, 0);

    for (int i = 0; i < (int) before.size(); ++i)
        EXPECT_EQ (plugin->getParameters()[i]->getValue(), before[(size_t) i]);
}

TEST (HostedPlugin, SwitchesReadBackAsZeroOrOneAndAStateRoundTripKeepsEveryValue)
{
    const auto plugin = hosted::load();
    ASSERT_NE (plugin, nullptr);

    // The plug-in tells the host the snapped value from its own message
    // thread, so the answer comes when that thread gets to it: wait for it,
    // up to a bound no busy machine reaches.
    // JUCE's host also hands a value the plug-in reports back to the plug-in
    // a little later, so each step waits until that echo has gone through
    // too before the next write.
    const auto settleUntil = [] (const std::function<bool()>& done)
    {
        // done() is polled in 10 ms slices of the dispatch loop for up to 10 s. The extra 250 ms
        // always runs, even when done() is already true, so every settle costs at least a quarter
        // second.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        while (! done() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        juce::MessageManager::getInstance()->runDispatchLoopUntil (250);
    };
    // Ten switches. Each is written at 0.54, which must read back as 1, and at 0.46, which must
    // read back as 0, so the snap point lies between the two values.
    const char* const switches[] = { "Unity Gain", "Post Mode", "FX Bypass", "IR Volume Link", "IR Tilt Link",
                                     "Guitar EQ", "Harsh Control", "Harsh Delta", "Palm Mute Control",
                                     "Stereo L/R IR Mode" };

    for (const auto* name : switches)
    {
        auto* p = hosted::findParameter (*plugin, name);
        ASSERT_NE (p, nullptr) << name;

        // Each in-between value is written over the state it snaps to, so
        // that the host's write and the plug-in's answer about an earlier
        // write cannot cross.
        for (const auto& [written, readBack] : { std::pair { 0.54f, 1.0f }, std::pair { 0.46f, 0.0f } })
        {
            // Tracing 0.54: the switch is first set to 1 and read as 1, then 0.54 is written, and
            // the only answer that can arrive is 1.
            p->setValue (readBack);
            settleUntil ([&] { return p->getValue() == readBack; });
            p->setValue (written);
            settleUntil ([&] { return p->getValue() == readBack; });
            EXPECT_EQ (p->getValue(), readBack) << name << " written " << written;
        }
    }

    // As a validator does: every parameter somewhere in its travel, then each
    // in turn moved and the state set back, which must give back its value.
    const auto& params = plugin->getParameters();
    // A fixed seed makes the random positions, and so any failure, repeat from run to run.
    juce::Random random (0x3d0aab5);

    for (int i = 0; i < 36; ++i)
        params[i]->setValue (random.nextFloat());

    // The state is taken only once every switch has snapped to 0 or 1, so the blob holds the
    // values the plug-in settled on.
    settleUntil ([&]
    {
        for (const auto* name : switches)
            if (const auto v = hosted::findParameter (*plugin, name)->getValue(); v != 0.0f && v != 1.0f)
                return false;

        return true;
    });

    juce::MemoryBlock state;
    plugin->getStateInformation (state);

    // One parameter at a time is moved away and then the whole state is restored, so a failure
    // names the parameter that did not come back.
    for (int i = 0; i < 36; ++i)
    {
        const float before = params[i]->getValue();
        params[i]->setValue (random.nextFloat());
        plugin->setStateInformation (state.getData(), (int) state.getSize());
        settleUntil ([&] { return std::abs (params[i]->getValue() - before) <= 1.0e-4f; });
        EXPECT_NEAR (params[i]->getValue(), before, 1.0e-4f) << params[i]->getName (100);
    }
}
