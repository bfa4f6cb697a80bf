#pragma once

#include "engine/SlotIrSet.h"

#include <atomic>
#include <memory>

namespace hollvane
{

/** How IR sets reach a slot convolver's audio thread and leave it again,
    without a lock: one set at a time waits in a mailbox for the audio thread,
    and one set at a time waits to be collected after it. The audio thread
    never frees a set: one it is done with while the way back is still taken
    stays in its hands until the way back is free, and until then it takes no
    new set. */
class IrSetHandOver
{
public:
    IrSetHandOver() = default;
    ~IrSetHandOver();

    //==============================================================================
    // Threads other than the audio thread.

    /** Leaves a set for the audio thread. Returns a set posted earlier that
        the audio thread never took. */
    std::unique_ptr<SlotIrSet> post (std::unique_ptr<SlotIrSet> set) noexcept;

    /** A set the audio thread has finished with, if any. */
    std::unique_ptr<SlotIrSet> collectRetired() noexcept;

    /** Whether a posted set is still on its way or the audio thread is still
        changing sets, so that a retired set is still to come. */
    bool changeInFlight() const noexcept;

    /** Throws away a posted set the audio thread has not taken; not while
        the audio thread runs. */
    void dropPosted() noexcept;

    /** Throws away every set in the hand-over; not while the audio thread runs. */
    void clear() noexcept;

    //==============================================================================
    // The audio thread.

    bool hasPosted() const noexcept { return mailbox.load() != nullptr; }

    /** Takes the posted set; marks a change as running first, so that a
        watcher sees one or the other. */
    std::unique_ptr<SlotIrSet> takePosted() noexcept;

    /** Hands back a set the audio thread is done with. */
    void retire (std::unique_ptr<SlotIrSet> set) noexcept;

    /** Hands back the set kept in hand, once the way back is free. */
    void retireKeptSet() noexcept;

    /** Whether a retired set is still in the audio thread's hands. */
    bool holdsRetiredSet() const noexcept { return waitingToRetire != nullptr; }

    /** At the end of a block: whether the audio thread is still changing sets. */
    void endBlock (bool changing) noexcept { busy.store (changing || waitingToRetire != nullptr); }

private:
    std::atomic<SlotIrSet*> mailbox { nullptr };
    std::atomic<SlotIrSet*> retired { nullptr };
    std::unique_ptr<SlotIrSet> waitingToRetire;
    std::atomic<bool> busy { false };

    JUCE_DECLARE_NON_COPYABLE (IrSetHandOver)
};

} // namespace hollvane
