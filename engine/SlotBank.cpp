#include "engine/SlotBank.h"

#include "engine/SlotAnalysis.h"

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
                    juce::File factoryPackFolderIn, std::function<void()> askForRealignmentIn)
    : betweenBlocks (betweenBlocksIn),
      blend (blendIn),
      factoryPackFolder (std::move (factoryPackFolderIn)),
      askForRealignment (std::move (askForRealignmentIn))
{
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

    // A slot that holds an IR is rebuilt below, and the rebuild prepares its
    // engines with this spec as it installs the IRs; preparing them here too
    // would build every engine once more for nothing.
    engineSpec = spec;
    enginesPrepared = true;

    if (! hasA)
        slotA.prepareEngines (spec);

    if (! hasB)
        slotB.prepareEngines (spec);

    preparing = true;

    if (hasA)
        rebuild (Slot::A);

    if (hasB)
        rebuild (Slot::B);

    preparing = false;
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
    rebuild (slot);

    if (slot == Slot::A)
    {
        bool bHoldsAnIr = false;
        {
            const juce::ScopedLock sl (slotLock);
            bHoldsAnIr = slotB.rawImpulse.getNumSamples() > 0;
        }

        if (bHoldsAnIr)
            rebuild (Slot::B);
    }

    return true;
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
        // Once this returns no block plays the slot, which leaves its engines
        // free for the next load to install outright.
        const juce::ScopedLock noBlockNow (betweenBlocks);
        bank.ready.store (false);
    }

    const juce::ScopedLock sl (slotLock);

    if (bank.rawImpulse.getNumChannels() > 0 || bank.rawImpulse.getNumSamples() > 0)
        bank.rawImpulse.setSize (0, 0);

    bank.holdsImpulse.store (false);
    bank.filePath.clear();
    bank.absoluteLevel = false;
    bank.waveform.clear();
}

void SlotBank::rebuild (Slot slot)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    auto& bank = bankFor (slot);
    const bool isSlotB = slot == Slot::B;

    juce::AudioBuffer<float> working, rawA;
    double impulseRate = 0.0;
    bool absolute = false;

    {
        const juce::ScopedLock sl (slotLock);

        if (bank.rawImpulse.getNumSamples() == 0)
            return;

        working.makeCopyOf (bank.rawImpulse);
        impulseRate = bank.impulseSampleRate;
        absolute = bank.absoluteLevel;

        if (isSlotB && slotA.rawImpulse.getNumSamples() > 0)
            rawA.makeCopyOf (slotA.rawImpulse);
    }

    // B is lined up with A only while A can be heard in the blend; otherwise
    // B plays as loaded.
    const bool align = isSlotB
                    && rawA.getNumSamples() > 0
                    && snapBlend (blend.load()) < 1.0f;

    if (align)
    {
        const auto alignment = findAlignment (rawA, working);
        shiftAndInvert (working, alignment.lag, alignment.invert);
    }

    install (bank, designSlot (working, impulseRate, absolute), impulseRate, align);
}

void SlotBank::install (ConvolverBank& bank, DesignedSlot&& designed, double impulseRate, bool alignedToA)
{
    const bool wasReady = bank.ready.load();

    // A slot that is not playing, or any slot while the host prepares, is
    // touched by no block, so its engines are ours alone.
    const bool enginesIdle = ! wasReady || preparing;

    // The loudness gain travels with the IRs (see ConvolverBank::gainTarget).
    if (designed.gain != 1.0f)
        for (auto& variant : designed.variants)
            variant.applyGain (designed.gain);

    const auto load = [&] (int variant)
    {
        auto& ir = designed.variants[(size_t) variant];
        const auto stereo = ir.getNumChannels() > 1 ? juce::dsp::Convolution::Stereo::yes
                                                    : juce::dsp::Convolution::Stereo::no;
        bank.variantConvolvers[(size_t) variant].loadImpulseResponse (std::move (ir), impulseRate, stereo,
                                                                     juce::dsp::Convolution::Trim::no,
                                                                     juce::dsp::Convolution::Normalise::no);
    };

    // Every JUCE wrapper holds the callback lock around processBlock, so under
    // it no block is in flight. The loads are queued under it: all engines of
    // the instance share one load queue, which takes one writer at a time and
    // which the audio thread writes to as well (JUCE hands it the engines it
    // retires). Queuing and the copies below are quick, so the audio thread
    // waits microseconds at most.
    if (enginesIdle)
    {
        {
            const juce::ScopedLock noBlockNow (betweenBlocks);

            for (int v = 0; v < numIrVariants; ++v)
                load (v);
        }

        // Preparing idle engines runs the queued loads here and installs the
        // new IRs outright; otherwise a new slot would join the mix through
        // the engines' crossfade from their pass-through default and play the
        // dry input, with its loudness gain, for its first 50 ms.
        if (enginesPrepared)
            bank.prepareEngines (engineSpec);
    }

    // The slot's numbers change between blocks too, so that a block never
    // sees half of a rebuild.
    const juce::ScopedLock noBlockNow (betweenBlocks);

    if (! enginesIdle)
        for (int v = 0; v < numIrVariants; ++v)
            load (v);
    else
        bank.engineFed.fill (true); // freshly prepared engines hold no old input to clear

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
    // Only a playing B can be rebuilt, and B can only be aligned to an A that
    // holds samples; asking in any other case would repeat every block.
    if (! readyB)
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
