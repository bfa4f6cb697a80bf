#pragma once

#include <juce_events/juce_events.h>

/** The tests' one way to let time pass on the message thread. */
namespace support
{
    /** Runs the message loop for a while, so that timers, posted clicks and
        keys, attachment updates and repaints happen as they would in a host,
        and the window system catches up. */
    inline void pump (int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }
} // namespace support
