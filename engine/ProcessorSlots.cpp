// The processor's IR slots: loading IR files into them, rebuilding a slot
// from its raw IR and handing the result to the audio thread.

#include "engine/Parameters.h"
#include "engine/Processor.h"
#include "engine/SlotAnalysis.h"

using namespace hollvane;

void HollvaneAudioProcessor::rebuildSlot (int slot)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    auto& bank = slotFor (slot);
    const bool isSlotB = slot != 0;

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
                    && snapBlend (parameterValue (ParamIds::blend)) < 1.0f;

    if (align)
    {
        const auto alignment = findAlignment (rawA, working);
        shiftAndInvert (working, alignment.lag, alignment.invert);
    }

    installSlot (bank, designSlot (working, impulseRate, absolute), impulseRate, align);
}

void HollvaneAudioProcessor::installSlot (ConvolverBank& bank, DesignedSlot&& designed,
                                          double impulseRate, bool alignedToA)
{
    const bool wasReady = bank.ready.load();

    // A slot that is not playing, or any slot while the host prepares, is
    // touched by no block, so its engines are ours alone.
    const bool enginesIdle = ! wasReady || preparing;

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
            const juce::ScopedLock betweenBlocks (getCallbackLock());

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
    const juce::ScopedLock betweenBlocks (getCallbackLock());

    if (! enginesIdle)
        for (int v = 0; v < numIrVariants; ++v)
            load (v);
    else
        bank.engineFed.fill (true); // freshly prepared engines hold no old input to clear

    bank.gainTarget.store (designed.gain);

    // A playing slot glides to its new gain; one that starts playing starts at it.
    if (! wasReady)
        bank.gainSmoothed.store (designed.gain);

    bank.gramMatrix = designed.gramMatrix;
    bank.alignedToA.store (alignedToA);
    bank.ready.store (true);
}

void HollvaneAudioProcessor::clearSlot (int slot)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    auto& bank = slotFor (slot);

    {
        // Once this returns no block plays the slot, which leaves its engines
        // free for the next load to install outright.
        const juce::ScopedLock betweenBlocks (getCallbackLock());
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

bool HollvaneAudioProcessor::loadIrFile (int slot, const juce::File& file, juce::String* error, bool absolute)
{
    const juce::ScopedLock rebuilding (rebuildLock);
    auto& bank = slotFor (slot);

    IrFileContents contents;
    juce::String message;

    if (! readIrFile (formatManager, file, contents, message))
    {
        if (error != nullptr)
            *error = message;

        return false;
    }

    {
        const juce::ScopedLock sl (slotLock);
        bank.rawImpulse = std::move (contents.samples);
        bank.holdsImpulse.store (bank.rawImpulse.getNumSamples() > 0);
        bank.impulseSampleRate = contents.sampleRate;
        bank.filePath = file.getFullPathName();
        bank.waveform = makeWaveform (bank.rawImpulse);
        bank.absoluteLevel = absolute;
        lastIrFolders[slot == 0 ? 0 : 1] = file.getParentDirectory().getFullPathName();
    }

    rebuildSlot (slot);

    if (slot == 0)
    {
        bool bHoldsAnIr = false;
        {
            const juce::ScopedLock sl (slotLock);
            bHoldsAnIr = slotB.rawImpulse.getNumSamples() > 0;
        }

        if (bHoldsAnIr)
            rebuildSlot (1);
    }

    return true;
}

void HollvaneAudioProcessor::setLastIrFolder (int slot, const juce::File& folder)
{
    if (! folder.isDirectory())
        return;

    const juce::ScopedLock sl (slotLock);
    lastIrFolders[slot == 0 ? 0 : 1] = folder.getFullPathName();
}

juce::File HollvaneAudioProcessor::getIrBrowseFolder (int slot) const
{
    {
        const juce::ScopedLock sl (slotLock);
        const auto& last = lastIrFolders[slot == 0 ? 0 : 1];

        if (last.isNotEmpty() && juce::File::isAbsolutePath (last))
            if (const juce::File folder (last); folder.isDirectory())
                return folder;
    }

    if (factoryPackFolder.isDirectory())
        return factoryPackFolder;

    return {};
}

IrSlotInfo HollvaneAudioProcessor::getSlotInfo (int slot) const
{
    const auto& bank = slotFor (slot);
    const juce::ScopedLock sl (slotLock);

    IrSlotInfo info;
    info.loaded = bank.ready.load();
    info.fullPath = bank.filePath;
    info.fileName = fileNameOfPath (bank.filePath);
    info.waveform = bank.waveform;
    return info;
}
