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
    // Looks in while a change is on its way, but not for ever: a host that
    // stops calling the audio thread leaves a posted set untaken, and then
    // the next job's wake-up collects what is left.
    constexpr int pollMs = 10, maxPolls = 300;
    int polls = 0;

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
            polls = 0;
            continue;
        }

        freeRetiredSets();

        bool changing = false;
        for (auto* convolver : convolvers)
            changing = changing || convolver->changeInFlight();

        if (! changing)
            polls = 0;

        // notify() wakes the wait early, so a job submitted meanwhile is not missed.
        wait (changing && ++polls <= maxPolls ? pollMs : -1);
    }
}

} // namespace hollvane
