#include "engine/SlotLoader.h"

namespace hollvane
{

SlotLoader::SlotLoader (std::array<SlotConvolver*, 2> convolversIn)
    : juce::Thread ("Hollvane IR loader"), convolvers (convolversIn)
{
    startThread();
}

SlotLoader::~SlotLoader()
{
    stopThread (-1); // a job runs to its end: it holds no lock the caller may hold
}

void SlotLoader::submit (std::function<void()> job)
{
    {
        const juce::ScopedLock sl (queueLock);
        jobs.push_back (std::move (job));
    }

    notify();
}

void SlotLoader::freeRetiredSets()
{
    for (auto* convolver : convolvers)
        while (auto set = convolver->collectRetired())
            set.reset();
}

void SlotLoader::run()
{
    while (! threadShouldExit())
    {
        std::function<void()> job;
        {
            const juce::ScopedLock sl (queueLock);

            if (! jobs.empty())
            {
                job = std::move (jobs.front());
                jobs.pop_front();
            }
        }

        if (job)
        {
            job();
            continue;
        }

        freeRetiredSets();

        bool changing = false;
        for (auto* convolver : convolvers)
            changing = changing || convolver->changeInFlight();

        // notify() wakes the wait early, so a job submitted meanwhile is not missed.
        wait (changing ? 10 : -1);
    }
}

} // namespace hollvane
