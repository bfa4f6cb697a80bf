#include "engine/SlotBank.h"

#include "engine/SlotAnalysis.h"

#include <algorithm>

namespace hollvane
{

std::optional<Slot> slotFromNumber (int number) noexcept
{
    switch (number)
    {
        case 0: return Slot::A;
        case 1: return Slot::B;
        default: return std::nullopt;
    }
}

namespace
{
    size_t indexOf (Slot slot) noexcept { return slot == Slot::A ? 0 : 1; }
} // namespace

SlotBank::SlotBank (const juce::CriticalSection& betweenBlocksIn, const std::atomic<float>& blendIn,
                    juce::File factoryPackFolderIn, std::function<void()> askForRealignmentIn,
                    std::shared_ptr<WorkerPool> poolIn)
    : betweenBlocks (betweenBlocksIn),
      blend (blendIn),
      factoryPackFolder (std::move (factoryPackFolderIn)),
      askForRealignment (std::move (askForRealignmentIn)),
      pool (std::move (poolIn))
{
    jassert (pool != nullptr);

    formatManager.registerBasicFormats();

    if (factoryPackFolder.isDirectory())
        lastIrFolders.fill (factoryPackFolder.getFullPathName());
}

SlotBank::~SlotBank()
{
    // A wrapper's own message thread may be inside a rebuild right now; wait
    // for it before the slots go.
    const juce::ScopedLock rebuilding (rebuildLock);
}

//==============================================================================
void SlotBank::prepare (const juce::dsp::ProcessSpec& spec)
{
    const juce::ScopedLock rebuilding (rebuildLock);

    bool hasA = false, hasB = false;
    {
        const juce::ScopedLock sl (slotLock);
        hasA = slotA.rawImpulse.getNumSamples() > 0;
        hasB = slotB.rawImpulse.getNumSamples() > 0;
    }

    // Preparing forgets every IR set; every slot that plays gets new ones below.
    const auto layout = layoutFor (spec.sampleRate, (int) spec.maximumBlockSize, (int) spec.numChannels);
    {
        const juce::ScopedLock posting (handOver);
        const juce::ScopedLock noBlockNow (betweenBlocks);

        for (auto* bank : { &slotA, &slotB })
        {
            ++bank->irGeneration;
            bank->convolver.prepare (layout);
        }
    }

    enginesPrepared = true;

    // A slot whose file held no samples is not rebuilt, but goes on playing
    // what it played before the file came, at the new rate as at the old.
    std::vector<RebuildInput> inputs;

    for (const auto& [slot, holdsAnIr] : { std::pair { Slot::A, hasA }, std::pair { Slot::B, hasB } })
        if (auto input = holdsAnIr ? inputFromRawImpulse (slot) : inputFromLastBuild (slot))
            inputs.push_back (std::move (*input));

    // Reset however the rebuild ends: a slot left "preparing" would swap sets
    // under a playing slot with no fade.
    const juce::ScopedValueSetter<bool> preparingNow (preparing, true);
    rebuildSideBySide (std::move (inputs));
}

bool SlotBank::loadIrFile (Slot slot, const juce::File& file, juce::String* error, bool absolute)
{
    const juce::ScopedLock rebuilding (rebuildLock);

    IrFileContents contents;
    juce::String message;

    if (! readIrFile (formatManager, file, contents, message))
    {
        if (error != nullptr)
            *error = message;

        return false;
    }

    storeImpulse (slot, std::move (contents), file, absolute);

    // A new A lines B up afresh; B needs only A's raw IR for that, so the two
    // rebuilds run side by side.
    if (slot == Slot::A)
        rebuildSideBySide (rawImpulsesOf (true, slotB.holdsImpulse.load()));
    else
        rebuildSideBySide (rawImpulsesOf (false, true));

    return true;
}

void SlotBank::restore (const std::array<SlotToRestore, 2>& restored)
{
    const juce::ScopedLock rebuilding (rebuildLock);

    // Reading changes nothing, so both files are read before either slot changes.
    std::array<std::optional<IrFileContents>, 2> contents;

    for (size_t i = 0; i < 2; ++i)
    {
        if (! restored[i].file.has_value())
            continue;

        IrFileContents read;
        juce::String ignored;

        if (readIrFile (formatManager, *restored[i].file, read, ignored))
            contents[i] = std::move (read);
    }

    // As a load of A would: A rebuilt, and B lined up with the new A.
    bool rebuildA = false, rebuildB = false;

    if (! restored[0].file.has_value())
    {
        clear (Slot::A);
    }
    else if (contents[0].has_value())
    {
        storeImpulse (Slot::A, std::move (*contents[0]), *restored[0].file, restored[0].absoluteLevel);
        rebuildA = true;
        rebuildB = slotB.holdsImpulse.load();
    }

    // As a load of B would after that; one rebuild of B serves both.
    if (! restored[1].file.has_value())
    {
        clear (Slot::B);
        rebuildB = false;
    }
    else if (contents[1].has_value())
    {
        // A file without samples leaves B playing what it held, which a new
        // A lines up afresh before the empty IR takes its place.
        const bool newBHoldsSamples = contents[1]->samples.getNumSamples() > 0;

        if (! newBHoldsSamples && rebuildB)
        {
            rebuildSideBySide (rawImpulsesOf (rebuildA, true));
            rebuildA = false;
        }

        storeImpulse (Slot::B, std::move (*contents[1]), *restored[1].file, restored[1].absoluteLevel);
        rebuildB = newBHoldsSamples;
    }

    rebuildSideBySide (rawImpulsesOf (rebuildA, rebuildB));
}

void SlotBank::storeImpulse (Slot slot, IrFileContents&& contents, const juce::File& file, bool absolute)
{
    auto& bank = bankFor (slot);
    auto waveform = makeWaveform (contents.samples); // a pass over the whole IR, before the lock

    const juce::ScopedLock sl (slotLock);
    bank.rawImpulse = std::move (contents.samples);
    bank.holdsImpulse.store (bank.rawImpulse.getNumSamples() > 0);
    bank.impulseSampleRate = contents.sampleRate;
    bank.filePath = file.getFullPathName();
    bank.waveform = std::move (waveform);
    bank.absoluteLevel = absolute;
    lastIrFolders[indexOf (slot)] = file.getParentDirectory().getFullPathName();
}

void SlotBank::clear (Slot slot)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    auto& bank = bankFor (slot);

    {
        // Once this returns no block plays the slot, which leaves its
        // convolver free for the next load to install outright.
        const juce::ScopedLock noBlockNow (betweenBlocks);
        bank.ready.store (false);
    }

    const juce::ScopedLock sl (slotLock);

    if (bank.rawImpulse.getNumChannels() > 0 || bank.rawImpulse.getNumSamples() > 0)
        bank.rawImpulse.setSize (0, 0);

    builtFrom[indexOf (slot)] = {};

    bank.holdsImpulse.store (false);
    bank.filePath.clear();
    bank.absoluteLevel = false;
    bank.waveform.clear();
}

void SlotBank::rebuild (Slot slot)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    rebuildSideBySide (rawImpulsesOf (slot == Slot::A, slot == Slot::B));
}

std::optional<SlotBank::RebuildInput> SlotBank::inputFromRawImpulse (Slot slot) const
{
    const auto& bank = bankFor (slot);
    const bool isSlotB = slot == Slot::B;
    RebuildInput input;
    input.slot = slot;

    {
        const juce::ScopedLock sl (slotLock);

        if (bank.rawImpulse.getNumSamples() == 0)
            return std::nullopt;

        input.working.makeCopyOf (bank.rawImpulse);
        input.impulseRate = bank.impulseSampleRate;
        input.absolute = bank.absoluteLevel;

        if (isSlotB && slotA.rawImpulse.getNumSamples() > 0)
            input.rawA.makeCopyOf (slotA.rawImpulse);
    }

    // B is lined up with A only while A can be heard in the blend; otherwise
    // B plays as loaded.
    input.lineUpWithA = isSlotB
                     && input.rawA.getNumSamples() > 0
                     && snapBlend (blend.load()) < 1.0f;
    input.alignedToA = input.lineUpWithA;
    return input;
}

std::optional<SlotBank::RebuildInput> SlotBank::inputFromLastBuild (Slot slot) const
{
    const auto& last = builtFrom[indexOf (slot)];

    if (last.impulse.getNumSamples() == 0)
        return std::nullopt;

    RebuildInput input;
    input.slot = slot;
    input.working.makeCopyOf (last.impulse);
    input.impulseRate = last.sampleRate;
    input.absolute = last.absoluteLevel;
    input.alignedToA = bankFor (slot).alignedToA.load();
    return input;
}

std::vector<SlotBank::RebuildInput> SlotBank::rawImpulsesOf (bool slotAToo, bool slotBToo) const
{
    std::vector<RebuildInput> inputs;

    for (const auto& [slot, wanted] : { std::pair { Slot::A, slotAToo }, std::pair { Slot::B, slotBToo } })
        if (wanted)
            if (auto input = inputFromRawImpulse (slot))
                inputs.push_back (std::move (*input));

    return inputs;
}

void SlotBank::rebuildSideBySide (std::vector<RebuildInput> inputs)
{
    // The slots' designs are independent of each other. Their variants go
    // out over the pool in one call, so that no thread waits on one slot's
    // variants while another slot's are still to start; the slots then take
    // their designs one after the other, in the order given.
    const int numSlots = static_cast<int> (inputs.size());
    std::vector<std::optional<SlotDesigner>> designers (inputs.size());

    pool->run (numSlots, [this, &inputs, &designers] (int index, int)
    {
        auto& input = inputs[static_cast<size_t> (index)];

        if (input.lineUpWithA)
        {
            const auto alignment = findAlignment (input.rawA, input.working);
            shiftAndInvert (input.working, alignment.lag, alignment.invert);
        }

        designers[static_cast<size_t> (index)].emplace (input.working, input.impulseRate, input.absolute, *pool);
    });

    const bool worthSharing = std::any_of (designers.begin(), designers.end(), [] (const auto& d) { return d->worthSharing(); });
    WorkerPool callerAlone (0);

    (worthSharing ? *pool : callerAlone).run (numSlots * SlotDesigner::numPieces, [&designers] (int piece, int participant)
    {
        designers[static_cast<size_t> (piece / SlotDesigner::numPieces)]->designVariant (piece % SlotDesigner::numPieces, participant);
    });

    std::vector<DesignedSlot> designs (inputs.size());

    pool->run (numSlots, [&designers, &designs] (int index, int)
    {
        designs[static_cast<size_t> (index)] = designers[static_cast<size_t> (index)]->finish();
    });

    designers.clear();

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        auto& input = inputs[i];
        builtFrom[indexOf (input.slot)] = { std::move (input.working), input.impulseRate, input.absolute };
        install (bankFor (input.slot), std::move (designs[i]), input.impulseRate, input.alignedToA);
    }
}

void SlotBank::install (ConvolverBank& bank, DesignedSlot&& designed, double impulseRate, bool alignedToA)
{
    const bool wasReady = bank.ready.load();

    // A slot that is not playing, or any slot while the host prepares, is
    // touched by no block: its convolver takes the new IRs outright and
    // plays them from its first block. A playing slot fades to them once
    // the loader has built them.
    const bool idle = ! wasReady || preparing;

    // The loudness gain travels with the IRs (see ConvolverBank::gainTarget):
    // a playing slot's fade runs from the old IRs at their gain to the new
    // ones at theirs.
    if (designed.gain != 1.0f)
        for (auto& variant : designed.variants)
            variant.applyGain (designed.gain);

    // Before the first prepare there is no layout to build for; the prepare
    // rebuilds the slot, or designs it again from what it was built from.
    if (enginesPrepared)
    {
        const auto layout = bank.convolver.getLayout();

        if (idle)
        {
            auto set = std::make_unique<SlotIrSet> (designed.variants, impulseRate, layout, pool.get());
            // Taken out under the locks and freed after them: freeing a set
            // of long IRs while holding the between-blocks lock would hold
            // up the audio thread.
            std::unique_ptr<SlotIrSet> previous;
            {
                const juce::ScopedLock posting (handOver);
                const juce::ScopedLock noBlockNow (betweenBlocks);
                ++bank.irGeneration;
                previous = bank.convolver.installNow (std::move (set));
            }
            previous.reset();
        }
        else
        {
            int generation = 0;
            {
                const juce::ScopedLock posting (handOver);
                generation = ++bank.irGeneration;
            }

            auto variants = std::make_shared<std::array<juce::AudioBuffer<float>, numIrVariants>> (std::move (designed.variants));

            loader.submit ([this, &bank, variants, impulseRate, layout, generation]
            {
                // A later rebuild may have come while this one waited: then
                // its set would only be thrown away.
                {
                    const juce::ScopedLock posting (handOver);

                    if (bank.irGeneration != generation)
                        return;
                }

                auto set = std::make_unique<SlotIrSet> (*variants, impulseRate, layout, pool.get());
                // A set posted before that the audio thread never took is
                // taken out under the lock and freed after it, so that the
                // lock is never held for the freeing.
                std::unique_ptr<SlotIrSet> unplayed;
                {
                    const juce::ScopedLock posting (handOver);

                    if (bank.irGeneration == generation)
                        unplayed = bank.convolver.post (std::move (set));
                }
                unplayed.reset();
            });
        }
    }

    // The slot's numbers change between blocks, so that a block never sees
    // half of a rebuild.
    const juce::ScopedLock noBlockNow (betweenBlocks);
    bank.gainTarget.store (designed.gain);
    bank.gramMatrix = designed.gramMatrix;
    bank.alignedToA.store (alignedToA);
    bank.ready.store (true);
}

void SlotBank::realignIfRequested()
{
    if (realignRequested.exchange (false) && slotB.ready.load())
        rebuild (Slot::B);
}

void SlotBank::applyAsOneChange (const std::function<void()>& change)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    change();
}

void SlotBank::requestRealignmentIfNeeded (bool readyA, bool readyB, float snappedBlend) noexcept
{
    // Only a playing B that holds samples can be rebuilt (one whose file held
    // none plays on as it was), and B can only be aligned to an A that holds
    // samples; asking in any other case would repeat every block.
    if (! readyB || ! slotB.holdsImpulse.load())
        return;

    const bool wanted = readyA && slotA.holdsImpulse.load() && snappedBlend < 1.0f;

    if (slotB.alignedToA.load() == wanted)
        return;

    bool expected = false;

    if (realignRequested.compare_exchange_strong (expected, true))
        askForRealignment();
}

//==============================================================================
IrSlotInfo SlotBank::getSlotInfo (Slot slot) const
{
    const auto& bank = bankFor (slot);
    const juce::ScopedLock sl (slotLock);

    IrSlotInfo info;
    info.loaded = bank.ready.load();
    info.fullPath = bank.filePath;
    info.fileName = fileNameOfPath (bank.filePath);
    info.waveform = bank.waveform;
    return info;
}

juce::File SlotBank::getIrBrowseFolder (Slot slot) const
{
    juce::String last;
    {
        const juce::ScopedLock sl (slotLock);
        last = lastIrFolders[indexOf (slot)];
    }

    // Asked outside the lock: a folder on a drive that has gone away can
    // keep the file system busy for seconds.
    if (last.isNotEmpty() && juce::File::isAbsolutePath (last))
        if (const juce::File folder (last); folder.isDirectory())
            return folder;

    if (factoryPackFolder.isDirectory())
        return factoryPackFolder;

    return {};
}

void SlotBank::setLastIrFolder (Slot slot, const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    const juce::ScopedLock sl (slotLock);
    lastIrFolders[indexOf (slot)] = folder.getFullPathName();
}

std::array<StoredSlot, 2> SlotBank::getStoredSlots() const
{
    const juce::ScopedLock sl (slotLock);
    return { StoredSlot { slotA.filePath, slotA.absoluteLevel, lastIrFolders[0] },
             StoredSlot { slotB.filePath, slotB.absoluteLevel, lastIrFolders[1] } };
}

} // namespace hollvane
