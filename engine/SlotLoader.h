#pragma once

#include "engine/SlotConvolver.h"

#include <juce_core/juce_core.h>

#include <array>
#include <deque>
#include <functional>

namespace hollvane
{

/** The instance's one background thread for the slots: it builds the IR
    sets that playing slots fade to, and frees the sets their convolvers are
    done with. It sleeps while nothing is asked of it; only while a change is
    on its way to a convolver does it look in every few milliseconds for the
    set that change leaves behind. */
class SlotLoader : private juce::Thread
{
public:
    /** The convolvers whose retired sets it frees; they must outlive it. */
    explicit SlotLoader (std::array<SlotConvolver*, 2> convolvers);
    ~SlotLoader() override;

    /** Runs job on the loader thread after the jobs before it. */
    void submit (std::function<void()> job);

private:
    void run() override;
    void freeRetiredSets();

    const std::array<SlotConvolver*, 2> convolvers;
    juce::CriticalSection queueLock;
    std::deque<std::function<void()>> jobs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SlotLoader)
};

} // namespace hollvane
