#pragma once

// A prepared processor with an IR file in each slot, for tests that hand it
// states and presets and check what changed.

#include "engine/Processor.h"
#include "support/AudioFiles.h"
#include "support/FreshHome.h"
#include "support/ProcessorHarness.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

class TwoIrProcessorTest : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;

    void SetUp() override
    {
        processor.prepareToPlay (rate, 256);
        audio_files::write (irA, harness::decayingIr (3000, 1, 2), rate, 24);
        audio_files::write (irB, harness::decayingIr (2500, 2, 3), rate, 24);
        ASSERT_TRUE (processor.loadIrFile (0, irA, nullptr, false));
        ASSERT_TRUE (processor.loadIrFile (1, irB, nullptr, false));
    }

    juce::MemoryBlock state()
    {
        juce::MemoryBlock blob;
        processor.getStateInformation (blob);
        return blob;
    }

    FreshHome home;
    TempFolder files, commonData;
    const juce::File irA = files.get().getChildFile ("cab A.wav"), irB = files.get().getChildFile ("cab B.wav");
    HollvaneAudioProcessor processor { commonData.get() };
};
