#include "engine/Processor.h"

#include "engine/IrFolders.h"
#include "engine/Parameters.h"
#include "ui/PluginEditor.h"

using namespace hollvane;

namespace
{
    float dbToGain (float db)
    {
        return juce::Decibels::decibelsToGain (db);
    }
} // namespace

//==============================================================================
HollvaneAudioProcessor::HollvaneAudioProcessor()
    : HollvaneAudioProcessor (commonApplicationDataFolder())
{
}

HollvaneAudioProcessor::HollvaneAudioProcessor (const juce::File& commonDataFolder)
    : AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "HollvaneState", createParameterLayout()),
      factoryPackFolder (factoryPackFolderIn (commonDataFolder))
{
    formatManager.registerBasicFormats();

    if (factoryPackFolder.isDirectory())
        lastIrFolders.fill (factoryPackFolder.getFullPathName());
}

HollvaneAudioProcessor::~HollvaneAudioProcessor()
{
    // The wrapper's own message thread may be inside a rebuild right now; wait
    // for it before the slots go, and make sure no new one starts.
    cancelPendingUpdate();
    const juce::ScopedLock rebuilding (rebuildLock);
}

//==============================================================================
const juce::String HollvaneAudioProcessor::getName() const { return "Hollvane"; }
double HollvaneAudioProcessor::getTailLengthSeconds() const { return 0.25; }
bool HollvaneAudioProcessor::acceptsMidi() const { return false; }
bool HollvaneAudioProcessor::producesMidi() const { return false; }
bool HollvaneAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* HollvaneAudioProcessor::createEditor()
{
    return new HollvaneAudioProcessorEditor (*this);
}

int HollvaneAudioProcessor::getNumPrograms() { return 1; }
int HollvaneAudioProcessor::getCurrentProgram() { return 0; }
void HollvaneAudioProcessor::setCurrentProgram (int) {}
const juce::String HollvaneAudioProcessor::getProgramName (int) { return {}; }
void HollvaneAudioProcessor::changeProgramName (int, const juce::String&) {}

void HollvaneAudioProcessor::releaseResources() {}

bool HollvaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    return input == output
        && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

//==============================================================================
float HollvaneAudioProcessor::parameterValue (const char* id) const
{
    return parameters.getRawParameterValue (id)->load();
}

void HollvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const juce::ScopedLock rebuilding (rebuildLock);

    currentSampleRate = sampleRate;
    currentNumChannels = std::max (1, getTotalNumOutputChannels());

    preparePalmMuteSplit (chainState, sampleRate, currentNumChannels);

    // A host that announces no block size still gets engines and buffers that
    // work; longer blocks are processed in pieces of this size.
    const int maxBlock = std::max (1, samplesPerBlock);

    bool hasA = false, hasB = false;
    {
        const juce::ScopedLock sl (slotLock);
        hasA = slotA.rawImpulse.getNumSamples() > 0;
        hasB = slotB.rawImpulse.getNumSamples() > 0;
    }

    // A slot that holds an IR is rebuilt below, and the rebuild prepares its
    // engines with this spec as it installs the IRs; preparing them here too
    // would build every engine once more for nothing.
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlock, (juce::uint32) currentNumChannels };
    engineSpec = spec;
    enginesPrepared = true;

    if (! hasA)
        slotA.prepareEngines (spec);

    if (! hasB)
        slotB.prepareEngines (spec);

    sizeWorkBuffers (workBuffersA, currentNumChannels, maxBlock);
    sizeWorkBuffers (workBuffersB, currentNumChannels, maxBlock);
    detectorBuffer.setSize (currentNumChannels, maxBlock, false, false, true);
    fftScratch.reserve (fftScratchBytesFor (maxBlock, engineHeadSize));
    preparedBlockSize = maxBlock;

    refineSmoother.reset (sampleRate, 0.02);

    for (auto* smoother : { &bodySmoother, &soulSmoother, &blendSmoother, &levelASmoother, &levelBSmoother,
                            &tiltASmoother, &tiltBSmoother, &postTiltSmoother })
        smoother->reset (sampleRate, 0.03);

    outputRamp.reset (sampleRate, 0.006);

    tiltStateA.fill (0.0f);
    tiltStateB.fill (0.0f);
    postTiltState.fill (0.0f);

    setSmootherStartingValues();

    preparing = true;

    if (hasA)
        rebuildSlot (0);

    if (hasB)
        rebuildSlot (1);

    preparing = false;
}

void HollvaneAudioProcessor::setSmootherStartingValues()
{
    const bool fxBypass = parameterValue (ParamIds::fxBypass) >= 0.5f;
    const auto tilt = [&] (const char* id) { return fxBypass ? 0.0f : juce::jlimit (-6.0f, 6.0f, parameterValue (id)); };
    const auto level = [&] (const char* id) { return dbToGain (parameterValue (id)); };

    refineSmoother.setCurrentAndTargetValue (fxBypass ? 0.0f : juce::jlimit (0.0f, 1.0f, parameterValue (ParamIds::refine) * 0.5f));
    bodySmoother.setCurrentAndTargetValue (juce::jlimit (-1.0f, 1.0f, parameterValue (ParamIds::body)));
    soulSmoother.setCurrentAndTargetValue (juce::jlimit (-1.0f, 1.0f, parameterValue (ParamIds::harsh)));
    blendSmoother.setCurrentAndTargetValue (snapBlend (parameterValue (ParamIds::blend)));
    levelASmoother.setCurrentAndTargetValue (level (ParamIds::levelA));
    levelBSmoother.setCurrentAndTargetValue (level (ParamIds::levelB));
    tiltASmoother.setCurrentAndTargetValue (tilt (ParamIds::tiltA));
    tiltBSmoother.setCurrentAndTargetValue (tilt (ParamIds::tiltB));
    postTiltSmoother.setCurrentAndTargetValue (tilt (ParamIds::postTilt));
    outputRamp.setCurrentAndTargetValue (1.0f);
    outputRampTarget.store (1.0f);
}

void HollvaneAudioProcessor::handleAsyncUpdate()
{
    if (realignRequested.exchange (false) && slotB.ready.load())
        rebuildSlot (1);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // On Linux, JUCE's VST3 wrapper runs a message thread of its own (until the
    // host attaches a run loop) while the host creates instances on its own
    // thread, and that message thread runs the timers of every live instance.
    // The parameter tree starts its timer before it has filled its parameter
    // table and made its state, so a timer firing then would walk a table being
    // filled and write to value trees that do not exist yet. Holding the
    // message thread until the processor is whole closes that window. It cannot
    // deadlock: the wrapper holds no lock while it creates an instance, nothing
    // its own message thread runs waits for the host, and once a host's run
    // loop drives the plug-in, the host creates instances on that loop's thread
    // (VST3 hosts create them on their UI thread), where the lock is had at
    // once. A message manager that refuses messages (it is shutting down)
    // delivers no timers either, so then the processor is built without the
    // lock rather than after an endless wait.
    const juce::MessageManager::Lock messageThread;
    const juce::MessageManager::Lock::ScopedTryLockType noCallbacksMeanwhile (messageThread);

    return new HollvaneAudioProcessor();
}
