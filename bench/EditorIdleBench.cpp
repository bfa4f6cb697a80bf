// What an open editor costs while nothing changes, and while only the palm-
// mute meter moves: the process's CPU time with the editor on
// screen, minus the same process over the same time with the editor closed,
// as a percentage of one core. Needs a display with a window manager (Xvfb
// and openbox will do); without DISPLAY it skips.

#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "ui/PluginEditor.h"
#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
    constexpr int measuredMilliseconds = 10000;

    /** Runs the message loop for the measured time; the process's CPU time over it, in % of one core. */
    double cpuPercentWhileRunning()
    {
        const auto cpuBefore = bench_timing::processCpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (measuredMilliseconds);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
        return 100.0 * (bench_timing::processCpuSeconds() - cpuBefore) / wall.count();
    }

    /** Plays a passage whose level swings through the processor, POST mode
        and palm-mute control on, so that the meter moves as it does while a
        palm-muted passage plays; or plays nothing at all. */
    class MeterDriver
    {
    public:
        MeterDriver (HollvaneAudioProcessor& p, bool moving) : processor (p)
        {
            if (moving)
                thread = std::thread ([this] { run(); });
        }

        ~MeterDriver()
        {
            stop = true;

            if (thread.joinable())
                thread.join();
        }

    private:
        void run()
        {
            constexpr int blockSize = 480; // 10 ms at 48 kHz
            juce::AudioBuffer<float> block (2, blockSize);
            juce::MidiBuffer midi;

            for (int b = 0; ! stop; ++b)
            {
                const float level = 0.02f + 0.5f * (1.0f + std::sin ((float) b * 0.05f));

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < blockSize; ++i)
                        block.setSample (c, i, level * std::sin (0.02f * (float) (b * blockSize + i)));

                {
                    const juce::ScopedLock noOtherCall (processor.getCallbackLock());
                    processor.processBlock (block, midi);
                }

                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        }

        HollvaneAudioProcessor& processor;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    void BM_EditorOnScreen (benchmark::State& state)
    {
        const auto* display = std::getenv ("DISPLAY");

        if (display == nullptr || *display == 0)
        {
            state.SkipWithError ("needs a display (DISPLAY) with a window manager");
            return;
        }

        const int size = (int) state.range (0);
        const bool meterMoving = state.range (1) != 0;

        const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("hollvane-bench-" + juce::Uuid().toDashedString());
        HollvaneAudioProcessor processor { folder };
        processor.setPlainParameterValue (hollvane::ParamIds::palmMuteOn, 1.0f);
        processor.setPlainParameterValue (hollvane::ParamIds::palmMuteThreshold, -40.0f);
        processor.setPlainParameterValue (hollvane::ParamIds::postMode, 1.0f);
        processor.prepareToPlay (48000.0, 480);

        double withEditor = 0.0, without = 0.0;

        for (auto _ : state)
        {
            const MeterDriver meter (processor, meterMoving);

            without = cpuPercentWhileRunning();

            {
                HollvaneAudioProcessorEditor editor (processor);
                editor.setSize (size, size);
                editor.setTopLeftPosition (20, 20);
                editor.addToDesktop (juce::ComponentPeer::windowIsTemporary);
                editor.setVisible (true);
                juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

                withEditor = cpuPercentWhileRunning();
            }

            juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
        }

        state.counters["editor_closed_cpu_pct"] = without;
        state.counters["editor_open_cpu_pct"] = withEditor;
        state.counters["editor_adds_cpu_pct"] = withEditor - without;
    }
} // namespace

BENCHMARK (BM_EditorOnScreen)
    ->ArgNames ({ "size", "meterMoving" })
    ->Args ({ 1000, 0 })
    ->Args ({ 1500, 0 })
    ->Args ({ 1000, 1 })
    ->Args ({ 1500, 1 })
    ->Iterations (1)
    ->Unit (benchmark::kSecond);
