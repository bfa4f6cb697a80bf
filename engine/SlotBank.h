#pragma once

#include "engine/ConvolverBank.h"
#include "engine/IrFiles.h"
#include "engine/SlotDesign.h"
#include "engine/SlotLoader.h"
#include "engine/WorkerPool.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hollvane
{

/** The two IR slots by name. The plug-in's outer surface numbers them 0 (A)
    and 1 (B); slotFromNumber is the one place that turns a number into a slot. */
enum class Slot
{
    A,
    B
};

/** Slot A for 0, slot B for 1, nothing for any other number. */
std::optional<Slot> slotFromNumber (int number) noexcept;

/** What a slot keeps for the host state and presets: its file, its level
    flag and the folder it last browsed. */
struct StoredSlot
{
    juce::String filePath;
    bool absoluteLevel = false;
    juce::String lastIrFolder;
};

/** A slot as a restored state names it: a file to load, or none to empty it. */
struct SlotToRestore
{
    std::optional<juce::File> file;
    bool absoluteLevel = false;
};

/** The two IR slots and everything that changes them: loading, clearing,
    rebuilding and re-aligning B to A, the slots' display records and their
    browse folders.

    Locks. slotLock guards the slots' raw IRs, rates, paths, waveforms and
    level flags and the last IR folders; it is held only for short copies,
    never while reading a file, designing an IR or calling into a convolver.
    Every load, clear and rebuild, whichever thread runs it (the message
    thread, the host's preparing thread, a wrapper's own message thread), is
    serialised by a second lock, so that a slot's convolver, gain, Gram matrix
    and flags always belong to one rebuild. What the audio thread plays of a
    slot changes only under the caller's between-blocks lock (the host
    wrapper's callback lock), so a block never sees half of a rebuild. The
    audio thread takes no lock here; it asks for a re-alignment of B through
    an atomic flag and the callback given at construction. */
class SlotBank
{
public:
    /** betweenBlocks is held by whoever calls the audio thread's side around
        every block; blend is the blend parameter's raw value (B is aligned
        to A only while A can be heard); askForRealignment is called from the
        audio thread, at most once per pending request, and must lead to
        realignIfRequested on the message thread. Rebuilds run their
        independent pieces side by side on the pool. */
    SlotBank (const juce::CriticalSection& betweenBlocks, const std::atomic<float>& blend,
              juce::File factoryPackFolder, std::function<void()> askForRealignment,
              std::shared_ptr<WorkerPool> pool = WorkerPool::shared());

    /** Waits for a rebuild that another thread is running. */
    ~SlotBank();

    //==============================================================================
    // The message thread and the host's preparing thread.

    /** Prepares both slots' convolvers for the ProcessSpec; a slot that holds
        an IR is rebuilt for it, synchronously, A before B. */
    void prepare (const juce::dsp::ProcessSpec& spec);

    /** Reads an IR file into a slot and rebuilds it (and B after A, so that B
        is lined up with the new A). On failure the slot keeps what it had and
        error, when given, says why. absolute keeps the IR's own level. */
    bool loadIrFile (Slot slot, const juce::File& file, juce::String* error, bool absolute);

    /** Empties a slot: no block plays it once this returns. */
    void clear (Slot slot);

    /** Loads or empties both slots as a restored state names them: leaves
        what loading or emptying A and then B leaves, with each slot rebuilt
        once and the two rebuilds side by side. A file that does not load
        leaves its slot as it was, in silence. */
    void restore (const std::array<SlotToRestore, 2>& restored);

    /** Rebuilds a slot from its raw IR: aligns B to A while A is audible,
        designs the variants and hands them to the slot's convolver. Nothing
        happens to an empty slot. */
    void rebuild (Slot slot);

    /** Rebuilds B when the audio thread asked for it since the last call. */
    void realignIfRequested();

    /** Runs change with every other load, clear and rebuild held off, so
        that a restore of both slots is one change (no re-alignment between). */
    void applyAsOneChange (const std::function<void()>& change);

    IrSlotInfo getSlotInfo (Slot slot) const;

    /** Where a slot's file chooser opens: its last folder, else the factory
        pack, else nowhere in particular (an empty File). */
    juce::File getIrBrowseFolder (Slot slot) const;

    /** Remembers the folder a slot's IR came from, if it exists. */
    void setLastIrFolder (Slot slot, const juce::File& folder);

    /** Both slots as the state keeps them, A then B, taken together. */
    std::array<StoredSlot, 2> getStoredSlots() const;

    //==============================================================================
    // The audio thread.

    /** A slot's playing side: convolver, flags, loudness gain and Gram
        matrix. For the audio path only, which runs the convolver between the
        rebuilds this class makes under the between-blocks lock. */
    ConvolverBank& playing (Slot slot) noexcept { return slot == Slot::A ? slotA : slotB; }

    /** Asks the message thread to rebuild B when B's alignment no longer
        matches what is audible: aligned to A while A plays and the blend
        leaves A audible, as loaded otherwise. Lock-free; one request at a time. */
    void requestRealignmentIfNeeded (bool readyA, bool readyB, float snappedBlend) noexcept;

private:
    ConvolverBank& bankFor (Slot slot) noexcept { return slot == Slot::A ? slotA : slotB; }
    const ConvolverBank& bankFor (Slot slot) const noexcept { return slot == Slot::A ? slotA : slotB; }
    /** What one slot's rebuild designs from, taken under the locks. */
    struct RebuildInput
    {
        Slot slot = Slot::A;
        juce::AudioBuffer<float> working; ///< the IR to design, B's before it is lined up with A
        juce::AudioBuffer<float> rawA;    ///< A's raw IR, when B is to be lined up with it
        double impulseRate = 0.0;
        bool absolute = false;
        bool lineUpWithA = false; ///< run the alignment to rawA
        bool alignedToA = false;  ///< what the slot then says of itself
    };

    void storeImpulse (Slot slot, IrFileContents&& contents, const juce::File& file, bool absolute);
    std::optional<RebuildInput> inputFromRawImpulse (Slot slot) const;
    std::optional<RebuildInput> inputFromLastBuild (Slot slot) const;
    std::vector<RebuildInput> rawImpulsesOf (bool slotA, bool slotB) const;
    void rebuildSideBySide (std::vector<RebuildInput> inputs);
    void install (ConvolverBank& bank, DesignedSlot&& designed, double impulseRate, bool alignedToA);

    const juce::CriticalSection& betweenBlocks;
    const std::atomic<float>& blend;
    const juce::File factoryPackFolder;
    const std::function<void()> askForRealignment;
    const std::shared_ptr<WorkerPool> pool;

    juce::AudioFormatManager formatManager;

    mutable juce::CriticalSection slotLock;

    /** Serialises handing IR sets to the convolvers between the loader
        thread and the threads that install sets outright. */
    juce::CriticalSection handOver;

    ConvolverBank slotA;
    ConvolverBank slotB;

    /** Builds the IR sets that playing slots fade to, one thread for the
        instance. Declared after the slots, so that it stops before they go. */
    SlotLoader loader { { &slotA.convolver, &slotB.convolver } };
    std::array<juce::String, 2> lastIrFolders;
    std::atomic<bool> realignRequested { false };

    // Serialises every load, clear and rebuild. Also guards whether the
    // convolvers have been prepared and whether a prepare is running (when
    // no block is processed at all).
    juce::CriticalSection rebuildLock;
    bool enginesPrepared = false;
    bool preparing = false;

    /** What each slot's playing IRs were last designed from (B as lined up
        with A then), so that a prepare can design them again for its layout
        when the slot's file held no samples. Guarded by rebuildLock. */
    struct BuiltFrom
    {
        juce::AudioBuffer<float> impulse;
        double sampleRate = 0.0;
        bool absoluteLevel = false;
    };

    std::array<BuiltFrom, 2> builtFrom;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotBank)
};

} // namespace hollvane
