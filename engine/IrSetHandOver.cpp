/*
 * Moves IR sets through two atomic slots. post swaps a set into the mailbox and hands back any set
 * still untaken. The audio thread takes the posted set, then retires the set it is done with into
 * the retired slot. When that slot is full, the set is kept in waitingToRetire and retireKeptSet
 * tries again later.
 */
#include "engine/IrSetHandOver.h"

namespace hollvane
{

IrSetHandOver::~IrSetHandOver()
{
    delete mailbox.exchange (nullptr);
    delete retired.exchange (nullptr);
}

std::unique_ptr<SlotIrSet> IrSetHandOver::post (std::unique_ptr<SlotIrSet> set) noexcept
{
    return std::unique_ptr<SlotIrSet> (mailbox.exchange (set.release()));
}

std::unique_ptr<SlotIrSet> IrSetHandOver::collectRetired() noexcept
{
    return std::unique_ptr<SlotIrSet> (retired.exchange (nullptr));
}

bool IrSetHandOver::changeInFlight() const noexcept
{
    return mailbox.load() != nullptr || retired.load() != nullptr || busy.load();
}

void IrSetHandOver::dropPosted() noexcept
{
    delete mailbox.exchange (nullptr);
}

void IrSetHandOver::clear() noexcept
{
    delete mailbox.exchange (nullptr);
    delete retired.exchange (nullptr);
    waitingToRetire.reset();
    busy.store (false);
}

std::unique_ptr<SlotIrSet> IrSetHandOver::takePosted() noexcept
{
    // Without this, changeInFlight could briefly report false while the set is in hand.
    busy.store (true);
    return std::unique_ptr<SlotIrSet> (mailbox.exchange (nullptr));
}

void IrSetHandOver::retire (std::unique_ptr<SlotIrSet> set) noexcept
{
    if (set == nullptr)
        return;

    SlotIrSet* expected = nullptr;

    // The exchange succeeds only when the retired slot is empty; otherwise the set stays in hand
    // and is not freed here.
    if (! retired.compare_exchange_strong (expected, set.get()))
    {
        waitingToRetire = std::move (set);
        return;
    }

    juce::ignoreUnused (set.release());
}

void IrSetHandOver::retireKeptSet() noexcept
{
    if (waitingToRetire == nullptr)
        return;

    SlotIrSet* expected = nullptr;

    if (retired.compare_exchange_strong (expected, waitingToRetire.get()))
        juce::ignoreUnused (waitingToRetire.release());
}

} // namespace hollvane
