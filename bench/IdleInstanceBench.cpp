// What an instance costs while nothing plays: both slots hold IRs, the host
// has prepared it, no block is processed and no editor is open. Whatever CPU
// the process uses then is the engines' background loading machinery.

#include "engine/Processor.h"
#include "BenchIrs.h"
#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr auto idleTime = std::chrono::seconds (10);

    /** Process CPU time over the idle period, in percent of one core. */
    double idleCorePercent()
    {
        // Let the loads that the setup queued finish first.
        std::this_thread::sleep_for (std::chrono::milliseconds (500));

        const auto wall0 = std::chrono::steady_clock::now();
        const double cpu0 = bench_timing::processCpuSeconds();
        std::this_thread::sleep_for (idleTime);
        const double cpu1 = bench_timing::processCpuSeconds();
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now() - wall0).count();

        return 100.0 * (cpu1 - cpu0) / wall;
    }

    void idleInstanceWithBothSlotsLoaded (benchmark::State& state)
    {
        for (auto _ : state)
        {
            HollvaneAudioProcessor processor (juce::File::getSpecialLocation (juce::File::tempDirectory));
            processor.prepareToPlay (sampleRate, 256);

            for (int slot = 0; slot < 2; ++slot)
                processor.loadIrFile (slot, bench_irs::irFile (bench_irs::cabinetIr (1, 8192, slot + 1), sampleRate), nullptr, false);

            state.counters["idle_core_pct"] = idleCorePercent();
        }
    }

    // For comparison: twelve engines as JUCE builds them by default, each with
    // a loader thread of its own, holding the same IRs.
    void idleEnginesWithLoadersOfTheirOwn (benchmark::State& state)
    {
        for (auto _ : state)
        {
            std::array<std::unique_ptr<juce::dsp::Convolution>, 12> engines;

            for (size_t e = 0; e < engines.size(); ++e)
            {
                engines[e] = std::make_unique<juce::dsp::Convolution>();
                engines[e]->loadImpulseResponse (bench_irs::cabinetIr (1, 8192, (juce::int64) e), sampleRate,
                                                 juce::dsp::Convolution::Stereo::no, juce::dsp::Convolution::Trim::no,
                                                 juce::dsp::Convolution::Normalise::no);
                engines[e]->prepare ({ sampleRate, 256, 2 });
            }

            state.counters["idle_core_pct"] = idleCorePercent();
        }
    }
} // namespace

BENCHMARK (idleInstanceWithBothSlotsLoaded)->Iterations (1)->Unit (benchmark::kSecond);
BENCHMARK (idleEnginesWithLoadersOfTheirOwn)->Iterations (1)->Unit (benchmark::kSecond);
