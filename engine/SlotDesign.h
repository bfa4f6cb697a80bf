#pragma once

#include "engine/ConvolverBank.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <memory>

namespace hollvane
{

class WorkerPool;

/** Everything a slot rebuild derives from its working IR (the loaded IR,
    already aligned when it is slot B): the six IRs its engines play, the
    loudness gain and the Gram matrix the morph's loudness compensation uses. */
struct DesignedSlot
{
    std::array<juce::AudioBuffer<float>, numIrVariants> variants; ///< IrVariant order
    float gain = 1.0f;
    GramMatrix gramMatrix {};
};

/** The heavy, lock-free part of a slot rebuild: the five Refine variants at
    the largest amount, peak-matched to the working IR; the loudness gain
    (1 when absoluteLevel is set); the Gram matrix of all six. Runs on the
    message thread or the host's preparing thread, never on the audio thread;
    the variants are designed and measured side by side on the pool, with the
    same result to the bit as one after the other. */
DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel,
                         WorkerPool& pool);

/** The same on the calling thread alone. */
DesignedSlot designSlot (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel);

/** designSlot in three steps, so that the variants of several slots can be
    shared out over the pool in one go: construction measures the working IR,
    designVariant designs one variant (pieces 0 to numPieces - 1, each once,
    in any order and on any threads), finish sums the gain and the Gram matrix
    once every piece has ended. */
class SlotDesigner
{
public:
    static constexpr int numPieces = numIrVariants - 1;

    /** workingIr must outlive the designer. The pool serves the measurement
        of the IR's channels, and its pieces must run on it (or on a pool with
        fewer participants). */
    SlotDesigner (const juce::AudioBuffer<float>& workingIr, double sampleRate, bool absoluteLevel,
                  WorkerPool& pool);
    ~SlotDesigner();

    /** Whether the IR is large enough for its pieces to be worth a worker's
        wake-up; a short IR designs faster on the caller alone. */
    bool worthSharing() const noexcept { return sharing; }

    /** participant: as WorkerPool::run gives it, below the pool's maxParticipants. */
    void designVariant (int piece, int participant);

    DesignedSlot finish();

private:
    struct State;
    std::unique_ptr<State> state;
    bool sharing = false;
};
} // namespace hollvane
