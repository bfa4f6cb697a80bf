// The real-time cost of processBlock, beside what any simple IR loader pays
// for the same IRs: one JUCE convolution engine per slot and nothing else.

#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "BenchIrs.h"
#include "BenchTiming.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <malloc.h>
#include <numbers>
#include <thread>
#include <vector>

using namespace hollvane;

namespace
{
    // Every source, IR file and engine spec here runs at this rate, and it turns block counts into
    // audio time: a 64-sample block lasts 64 / 48000 ≈ 1.33 ms.
    constexpr double sampleRate = 48000.0;

    // One second of stereo (48000 samples). A 110 Hz note is gated between 0.4 and 0.001 in
    // amplitude. A steady tone sits at 1800 Hz on the left and 2000 Hz on the right, with a little
    // noise on top. The fixed seed makes every run get the same samples.
    juce::AudioBuffer<float> guitarLikeSource()
    {
        juce::AudioBuffer<float> audio (2, (int) sampleRate);
        juce::Random random (7);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double t = i / sampleRate;
                // The note is loud for the first half of every quarter second: t = 0.1 s gives 0.4
                // and t = 0.2 s gives 0.001.
                const double gate = std::fmod (t, 0.25) < 0.125 ? 0.4 : 0.001;
                audio.setSample (ch, i, (float) (gate * std::sin (2.0 * std::numbers::pi * 110.0 * t)
                                                 + 0.1 * std::sin (2.0 * std::numbers::pi * (1800.0 + 200.0 * ch) * t)
                                                 + 0.01 * (random.nextFloat() - 0.5f)));
            }

        return audio;
    }

    // The plain value is mapped through the parameter's own range to 0..1, and the host is
    // notified. id must name a parameter of the processor, because the lookup's result is used
    // unchecked.
    void setPlain (HollvaneAudioProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    /** The cheapest way to play two IRs: one engine per slot, summed. */
    struct PlainLoader
    {
        // One engine per slot. Both are default-constructed, which the head-size benchmark
        // describes as JUCE's uniform engine.
        std::array<juce::dsp::Convolution, 2> engines;
        // Slot B's input. Slot A convolves the caller's block in place, so it needs a separate
        // copy made before A runs.
        juce::AudioBuffer<float> work;
        FftScratch scratch;

        // Each engine gets its own copy of the IR, as stereo, untrimmed and unnormalised. Blocks
        // passed to process must not exceed blockSize, since work is sized to it.
        PlainLoader (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int blockSize)
        {
            const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) blockSize, 2 };
            const juce::AudioBuffer<float>* irs[] = { &a, &b };

            for (size_t i = 0; i < 2; ++i)
            {
                engines[i].loadImpulseResponse (juce::AudioBuffer<float> (*irs[i]), sampleRate,
                                                juce::dsp::Convolution::Stereo::yes, juce::dsp::Convolution::Trim::no,
                                                juce::dsp::Convolution::Normalise::no);
                engines[i].prepare (spec); // installs the queued IR at once
            }

            work.setSize (2, blockSize);
            // A head of 0 matches the uniform engines above.
            scratch.reserve (fftScratchBytesFor (blockSize, 0));
        }

        // Copies the input to work first. Then A overwrites block and B overwrites work. The
        // result left in block is A(x) + 0.5 × B(x).
        void process (juce::AudioBuffer<float>& block)
        {
            // Scratch stays in use from here to the function's end, across both engine calls.
            const FftScratch::ScopedUse fftMemory (scratch);
            const int n = block.getNumSamples();

            for (int c = 0; c < 2; ++c)
                work.copyFrom (c, 0, block, c, 0, n);

            juce::dsp::AudioBlock<float> slotA (block), slotB (work);
            engines[0].process (juce::dsp::ProcessContextReplacing<float> (slotA));
            engines[1].process (juce::dsp::ProcessContextReplacing<float> (slotB));

            for (int c = 0; c < 2; ++c)
                block.addFrom (c, 0, work, c, 0, n, 0.5f);
        }
    };

    /** A processor with every stage on, both slots holding the IRs and
        Body and Soul away from 0, so that four engines per slot run. */
    struct BusyProcessor
    {
        // Parameters are set first, then the processor is prepared, then each slot loads its IR as
        // a WAV file written to the temporary folder. Slot 0 gets irA and slot 1 gets irB.
        BusyProcessor (const juce::AudioBuffer<float>& irA, const juce::AudioBuffer<float>& irB, int blockSize)
        {
            for (const auto& [id, value] : { std::pair { ParamIds::refine, 1.0f }, { ParamIds::body, 0.5f },
                                             { ParamIds::soul, -0.3f }, { ParamIds::blend, 0.5f },
                                             { ParamIds::tiltA, 1.5f }, { ParamIds::guitarEqOn, 1.0f },
                                             { ParamIds::harshOn, 1.0f }, { ParamIds::palmMuteOn, 1.0f },
                                             { ParamIds::palmMuteThreshold, -30.0f }, { ParamIds::monoMaker, 120.0f },
                                             { ParamIds::width, 80.0f } })
                setPlain (processor, id, value);

            processor.prepareToPlay (sampleRate, blockSize);

            for (int slot = 0; slot < 2; ++slot)
                processor.loadIrFile (slot, bench_irs::irFile (slot == 0 ? irA : irB, sampleRate), nullptr, false);
        }

        // This member is initialised before the constructor body runs, so the body can already set
        // its parameters.
        HollvaneAudioProcessor processor { juce::File::getSpecialLocation (juce::File::tempDirectory) };
    };

    /** Consecutive blocks of the guitar-like source, looping. */
    struct BlockSource
    {
        // block is the one buffer every next() fills and returns.
        explicit BlockSource (int blockSizeIn) : blockSize (blockSizeIn), block (2, blockSizeIn) {}

        // Copies blockSize samples from position, then moves on, wrapping to 0 when the next block
        // would overrun. For 1024-sample blocks the last start is 46080; the following start,
        // 47104, plus 1024 passes 48000, so the final 896 samples are never played. Each call
        // overwrites the buffer the previous call returned.
        juce::AudioBuffer<float>& next()
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, source, c, position, blockSize);

            position += blockSize;

            if (position + blockSize > source.getNumSamples())
                position = 0;

            return block;
        }

        const juce::AudioBuffer<float> source = guitarLikeSource();
        const int blockSize;
        juce::AudioBuffer<float> block;
        int position = 0;
    };

    using Clock = std::chrono::steady_clock;

    // Converts to seconds as a double.
    double secondsOf (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

    // Peaks are looked for over windows this long: every tail partition of the
    // engines (at most this long) ends in one block of each window.
    constexpr int peakWindowSamples = 8192;

    /** Args: block size, IR length. Every iteration runs one block through
        Hollvane and one through the plain loader, each timed on its own. */
    void processBlockBesidePlainLoader (benchmark::State& state)
    {
        // Flushes denormals on this thread, so decaying tails do not slow the blocks being timed.
        const juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        const int irLength = (int) state.range (1);
        // Different seeds make the two slots' IRs differ.
        const auto irA = bench_irs::cabinetIr (2, irLength, 1);
        const auto irB = bench_irs::cabinetIr (2, irLength, 2);

        BusyProcessor busy (irA, irB, blockSize);
        auto& processor = busy.processor;
        PlainLoader plain (irA, irB, blockSize);
        BlockSource blocks (blockSize);
        juce::MidiBuffer midi;

        // Past the engines' crossfades and the smoothers' ramps.
        for (int b = 0; b < (int) (0.3 * sampleRate) / blockSize + 1; ++b)
            processor.processBlock (blocks.next(), midi);

        // Timing starts only after the warm-up above. It runs (int)(0.3 × 48000) / blockSize + 1
        // blocks, for example 14400 / 64 + 1 = 226 for 64-sample blocks.
        Clock::duration hollvaneTime {}, plainTime {};
        std::vector<double> blockTimes;
        // Reserving 2^20 entries keeps push_back from allocating inside the timed loop for up to
        // that many iterations.
        blockTimes.reserve (1 << 20);

        for (auto _ : state)
        {
            // Hollvane and the plain loader take turns on consecutive blocks of the source. next()
            // reuses one buffer, so Hollvane's output is handed to DoNotOptimize before the second
            // next() overwrites it.
            auto& block = blocks.next();
            const auto t0 = Clock::now();
            processor.processBlock (block, midi);
            const auto t1 = Clock::now();
            benchmark::DoNotOptimize (block.getReadPointer (0));

            auto& plainBlock = blocks.next();
            const auto t2 = Clock::now();
            plain.process (plainBlock);
            const auto t3 = Clock::now();
            benchmark::DoNotOptimize (plainBlock.getReadPointer (0));

            hollvaneTime += t1 - t0;
            plainTime += t3 - t2;
            blockTimes.push_back (secondsOf (t1 - t0));
        }

        const double blockSeconds = blockSize / sampleRate;
        // Audio time covered by the Hollvane blocks alone: 10000 iterations of 64 samples make
        // 13.33 s.
        const double audioSeconds = (double) state.iterations() * blockSeconds;

        // Percent of one core. If 13.33 s of audio took 0.4 s to process, this gives 3%.
        state.counters["hollvane_core_pct"] = 100.0 * secondsOf (hollvaneTime) / audioSeconds;
        state.counters["plain_core_pct"] = 100.0 * secondsOf (plainTime) / audioSeconds;
        // Above 1 means Hollvane spent longer than the plain loader on blocks of the same size.
        state.counters["ratio"] = secondsOf (hollvaneTime) / secondsOf (plainTime);
        // Each window is 8192 / blockSize blocks, for example 128 blocks at 64 or 8 at 1024. The
        // result is the median, over windows, of each window's slowest Hollvane block, as a
        // percentage of the block's duration.
        state.counters["peak_block_pct"] = 100.0 * bench_timing::periodicPeak (blockTimes, peakWindowSamples / blockSize)
                                         / blockSeconds;
    }

    /** Args: block size, IR length. Body swings between -0.5 and +0.5 every
        0.2 s, so that an engine of each slot sits out and comes back: the
        cost of starting engines again, in the slowest blocks. */
    void processBlockWhileBodySwings (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        const int irLength = (int) state.range (1);

        BusyProcessor busy (bench_irs::cabinetIr (2, irLength, 1), bench_irs::cabinetIr (2, irLength, 2), blockSize);
        auto& processor = busy.processor;
        BlockSource blocks (blockSize);
        juce::MidiBuffer midi;

        // Blocks between sign flips: 9600 / 64 = 150 or 9600 / 128 = 75.
        const int blocksPerSwing = (int) (0.2 * sampleRate) / blockSize;
        int blockIndex = 0;
        float body = 0.5f;
        std::vector<double> blockTimes;
        blockTimes.reserve (1 << 20);
        Clock::duration total {};

        for (auto _ : state)
        {
            // Body starts at 0.5, as BusyProcessor set it, and flips to −0.5 at block 150 (for
            // 64-sample blocks), then back again. With no warm-up loop in this benchmark, timing
            // begins right after the IRs are loaded.
            if (++blockIndex % blocksPerSwing == 0)
            {
                body = -body;
                setPlain (processor, ParamIds::body, body);
            }

            auto& block = blocks.next();
            const auto t0 = Clock::now();
            processor.processBlock (block, midi);
            const auto elapsed = Clock::now() - t0;
            benchmark::DoNotOptimize (block.getReadPointer (0));

            total += elapsed;
            blockTimes.push_back (secondsOf (elapsed));
        }

        const double blockSeconds = blockSize / sampleRate;
        state.counters["hollvane_core_pct"] = 100.0 * secondsOf (total) / ((double) state.iterations() * blockSeconds);
        // A window of one swing holds exactly one flip, so each window's peak includes the block
        // that follows a change.
        state.counters["peak_block_pct"] = 100.0 * bench_timing::periodicPeak (blockTimes, blocksPerSwing) / blockSeconds;
    }
    // CPU time consumed by the calling thread alone, in seconds.
    double threadCpuSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
    }

    /** Args: block size. Fixed at 15,000 blocks of two 2 s stereo IRs with
        the knobs settled: the slowest of them all, and the 99.9th percentile,
        over the block's duration. */
    void worstBlock (benchmark::State& state)
    {
        const juce::ScopedNoDenormals noDenormals;
        const int blockSize = (int) state.range (0);
        // 96000 samples is 2 s at 48 kHz.
        BusyProcessor busy (bench_irs::cabinetIr (2, 96000, 1), bench_irs::cabinetIr (2, 96000, 2), blockSize);
        auto& processor = busy.processor;
        BlockSource blocks (blockSize);
        juce::MidiBuffer midi;

        // Warm-up of (int)(0.6 × 48000) / 64 + 1 = 451 blocks at the registered size.
        for (int b = 0; b < (int) (0.6 * sampleRate) / blockSize + 1; ++b)
            processor.processBlock (blocks.next(), midi);

        // Wall time, and the thread's own CPU time, which a busy machine's
        // preemptions do not stretch.
        std::vector<double> blockTimes, blockCpuTimes;
        // 65536 entries cover the 15000 fixed iterations, so no allocation happens while timing.
        blockTimes.reserve (1 << 16);
        blockCpuTimes.reserve (1 << 16);

        for (auto _ : state)
        {
            auto& block = blocks.next();
            const double cpu0 = threadCpuSeconds();
            const auto t0 = Clock::now();
            processor.processBlock (block, midi);
            blockTimes.push_back (secondsOf (Clock::now() - t0));
            blockCpuTimes.push_back (threadCpuSeconds() - cpu0);
            benchmark::DoNotOptimize (block.getReadPointer (0));
        }

        const double blockSeconds = blockSize / sampleRate;
        // After sorting, back() is the slowest block. Index 15000 × 999 / 1000 = 14985 leaves 14
        // blocks above it.
        std::sort (blockTimes.begin(), blockTimes.end());
        std::sort (blockCpuTimes.begin(), blockCpuTimes.end());
        state.counters["max_block_pct"] = 100.0 * blockTimes.back() / blockSeconds;
        state.counters["p999_block_pct"] = 100.0 * blockTimes[blockTimes.size() * 999 / 1000] / blockSeconds;
        state.counters["max_block_cpu_pct"] = 100.0 * blockCpuTimes.back() / blockSeconds;
    }

    // glibc's count of bytes in allocated heap chunks plus bytes in mmapped blocks.
    size_t heapInUse()
    {
        const auto info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }

    /** The heap an instance holds with two 2 s stereo IRs loaded and playing,
        beside the plain loader's two engines with the same IRs. */
    void memoryPerInstance (benchmark::State& state)
    {
        // The IRs and their files exist before the baseline, so neither instance is charged for
        // them.
        const auto irA = bench_irs::cabinetIr (2, 96000, 1);
        const auto irB = bench_irs::cabinetIr (2, 96000, 2);
        const auto fileA = bench_irs::irFile (irA, sampleRate);
        const auto fileB = bench_irs::irFile (irB, sampleRate);
        constexpr int blockSize = 128;

        for (auto _ : state)
        {
            BlockSource blocks (blockSize);
            juce::MidiBuffer midi;
            // The heap is trimmed before the baseline so that both measurements start from the
            // same state.
            malloc_trim (0);
            const auto before = heapInUse();
            // Each instance lives only inside its own braces, so it is destroyed before the next
            // baseline is taken.
            size_t ours = 0, plainBytes = 0;
            {
                auto processor = std::make_unique<HollvaneAudioProcessor> (juce::File::getSpecialLocation (juce::File::tempDirectory));
                setPlain (*processor, ParamIds::refine, 1.0f);
                setPlain (*processor, ParamIds::body, 0.5f);
                setPlain (*processor, ParamIds::soul, -0.3f);
                processor->prepareToPlay (sampleRate, blockSize);
                processor->loadIrFile (0, fileA, nullptr, false);
                processor->loadIrFile (1, fileB, nullptr, false);

                // 48000 / 128 = 375 blocks, about one second of audio.
                for (int b = 0; b < (int) sampleRate / blockSize; ++b)
                    processor->processBlock (blocks.next(), midi);

                std::this_thread::sleep_for (std::chrono::milliseconds (300)); // the loader frees what is retired
                // Measured while the processor is still alive.
                ours = heapInUse() - before;
            }
            malloc_trim (0);
            // New baseline after the processor is gone, so any bytes it left behind are not
            // charged to the plain loader.
            const auto between = heapInUse();
            {
                // The plain loader takes the IR buffers directly rather than files.
                auto plain = std::make_unique<PlainLoader> (irA, irB, blockSize);

                for (int b = 0; b < (int) sampleRate / blockSize; ++b)
                    plain->process (blocks.next());

                std::this_thread::sleep_for (std::chrono::milliseconds (300));
                plainBytes = heapInUse() - between;
            }

            state.counters["hollvane_mb"] = (double) ours / 1.0e6;
            state.counters["plain_loader_mb"] = (double) plainBytes / 1.0e6;
            state.counters["ratio"] = (double) ours / (double) plainBytes;
        }
    }
} // namespace

// 15000 blocks of 64 samples make 20 s of audio.
BENCHMARK (worstBlock)->Arg (64)->Iterations (15000)->Unit (benchmark::kMicrosecond);
BENCHMARK (memoryPerInstance)->Iterations (1)->Unit (benchmark::kMillisecond);

// 5 block sizes × 3 IR lengths give 15 runs.
BENCHMARK (processBlockBesidePlainLoader)
    ->ArgNames ({ "block", "ir" })
    ->ArgsProduct ({ { 32, 64, 128, 512, 1024 }, { 8192, 24000, 96000 } })
    ->MinTime (1.0)
    ->Unit (benchmark::kMicrosecond);

// 2 × 2 = 4 runs. With a 2 s minimum, each run spans many swings.
BENCHMARK (processBlockWhileBodySwings)
    ->ArgNames ({ "block", "ir" })
    ->ArgsProduct ({ { 64, 128 }, { 8192, 96000 } })
    ->MinTime (2.0)
    ->Unit (benchmark::kMicrosecond);
