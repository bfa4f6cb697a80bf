#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <vector>

namespace hollvane
{

/** Order of a slot's six convolution IRs. */
enum class IrVariant
{
    Aligned,
    Neutral,
    BodyMinus,
    BodyPlus,
    SoulMinus,
    SoulPlus
};

inline constexpr int numIrVariants = 6;

/** Weighted spectral inner products of a slot's six variant IRs, row-major,
    rows and columns in IrVariant order; symmetric. */
using GramMatrix = std::array<double, numIrVariants * numIrVariants>;

constexpr int variantIndex (IrVariant v) noexcept { return static_cast<int> (v); }

/** The head size of the slots' two-stage convolution engines, in samples.
    The head runs at the host's block size, so the engines add no latency;
    the rest of the IR runs in partitions of this size, which is what keeps
    the longest IRs a slot takes (2 s) affordable at small blocks. Chosen by
    bench/ConvolutionHeadBench.cpp across IR lengths and block sizes. */
inline constexpr int engineHeadSize = 1024;

/** One IR slot: the raw IR with what the editor shows of it, and what the
    audio thread plays (engines, loudness gain, Gram matrix and flags). */
struct ConvolverBank
{
    /** The engines load their IRs on the loader's background thread, which
        must outlive the slot. slotNumber is 0 for slot A, 1 for slot B. */
    ConvolverBank (juce::dsp::ConvolutionMessageQueue& loader, int slotNumber);

    const int slotNumber;

    juce::AudioBuffer<float> rawImpulse;
    /** Whether rawImpulse holds samples, for the audio thread, which must not
        look at the buffer itself. Written with rawImpulse, under slotLock. */
    std::atomic<bool> holdsImpulse { false };
    double impulseSampleRate = 44100.0;
    juce::String filePath;
    std::vector<float> waveform;

    std::array<juce::dsp::Convolution, numIrVariants> variantConvolvers;

    /** Which engines ran in the last block the audio thread processed. One
        that sat a block out still holds the input from before it, which
        must not play again when the engine resumes. Written by the audio
        thread, and between blocks by a rebuild that prepares the engines. */
    std::array<bool, numIrVariants> engineFed {};

    /** The slot's loudness-normalisation gain. Its engines' IRs carry it,
        so that a new gain arrives with the new IR, through the engines' own
        crossfade: applied after the engines, it would reach the old IR,
        which goes on playing until the engines have loaded the new one, and
        a step from a loud IR to a quiet one would jump up by the difference. */
    std::atomic<float> gainTarget { 1.0f };
    bool absoluteLevel = false;
    GramMatrix gramMatrix {};
    std::atomic<bool> alignedToA { false };
    std::atomic<bool> ready { false };

    /** Prepares every engine for the ProcessSpec, which installs the IR each was
        last given, and spreads the engines' tail work over different blocks. */
    void prepareEngines (const juce::dsp::ProcessSpec& spec);

    /** Marks every engine as having sat out the current block. */
    void skipEngines() noexcept { engineFed.fill (false); }
};

/** The current block convolved with each of a slot's variant engines. */
struct SlotWorkBuffers
{
    std::array<juce::AudioBuffer<float>, numIrVariants> buffers;

    juce::AudioBuffer<float>& operator[] (IrVariant v) noexcept { return buffers[(size_t) variantIndex (v)]; }
};

/** Sizes every buffer without keeping its contents; memory already large
    enough is reused, so this does not allocate on the audio thread. */
void sizeWorkBuffers (SlotWorkBuffers& work, int numChannels, int numSamples);

/** How many samples of silence an engine of a slot is given after it is
    prepared. A two-stage engine does the work of its whole tail in one block
    of every engineHeadSize samples, counted from its start; engines that
    start together would all do it in the same block, and with long IRs that
    block takes longer than the host allows for it. Silence leaves what the
    engine plays unchanged but moves that block: the engines that usually
    play together (Aligned, Neutral, one Body side and one Soul side of each
    slot) get different ones where the block size leaves room. The offset is
    a whole number of the engine's head blocks, which keeps the host's blocks
    aligned with them. */
int tailPhaseOffset (int slotNumber, IrVariant variant, int maxBlockSize, int headSize = engineHeadSize) noexcept;

/** Runs numSamples of silence through a prepared engine, in blocks of at
    most the scratch buffer's length and with its channels, which it
    overwrites: how an engine is moved by its tailPhaseOffset. */
void feedSilence (juce::dsp::Convolution& engine, int numSamples, juce::AudioBuffer<float>& scratch);

/** The A/B blend as the engine uses it: clamped to 0..1, with both ends
    snapped so that a nearly-full blend plays one slot alone. */
float snapBlend (float x) noexcept;

} // namespace hollvane
