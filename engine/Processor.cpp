#include "engine/Processor.h"

#include "engine/IrFolders.h"
#include "engine/Presets.h"

using namespace hollvane;

namespace
{
    bool refuseSlot (juce::String* error)
    {
        return reportFailure (error, "No such IR slot");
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
      factoryPackFolder (factoryPackFolderIn (commonDataFolder)),
      slots (getCallbackLock(), parameterReader.raw (ParamIds::blend), factoryPackFolder, [this] { triggerAsyncUpdate(); })
{
}

HollvaneAudioProcessor::~HollvaneAudioProcessor()
{
    cancelPendingUpdate();
}

//==============================================================================
const juce::String HollvaneAudioProcessor::getName() const { return "Hollvane"; }
double HollvaneAudioProcessor::getTailLengthSeconds() const { return 0.25; }
bool HollvaneAudioProcessor::acceptsMidi() const { return false; }
bool HollvaneAudioProcessor::producesMidi() const { return false; }
bool HollvaneAudioProcessor::hasEditor() const { return true; }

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
void HollvaneAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const int channels = std::max (1, getTotalNumOutputChannels());

    // A host that announces no block size still gets engines and buffers that
    // work; longer blocks are processed in pieces of this size.
    const int maxBlock = std::max (1, samplesPerBlock);

    currentSampleRate.store (sampleRate);
    audioPath.prepare (sampleRate, maxBlock, channels, parameterReader.read());
    slots.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) channels });
}

void HollvaneAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    audioPath.process (buffer, parameterReader.read(), slots);
}

void HollvaneAudioProcessor::handleAsyncUpdate()
{
    slots.realignIfRequested();
}

//==============================================================================
bool HollvaneAudioProcessor::loadIrFile (int slot, const juce::File& file, juce::String* error, bool absolute)
{
    if (const auto s = slotFromNumber (slot))
        return slots.loadIrFile (*s, file, error, absolute);

    return refuseSlot (error);
}

void HollvaneAudioProcessor::clearSlot (int slot)
{
    if (const auto s = slotFromNumber (slot))
        slots.clear (*s);
}

IrSlotInfo HollvaneAudioProcessor::getSlotInfo (int slot) const
{
    if (const auto s = slotFromNumber (slot))
        return slots.getSlotInfo (*s);

    return {};
}

juce::File HollvaneAudioProcessor::getIrBrowseFolder (int slot) const
{
    if (const auto s = slotFromNumber (slot))
        return slots.getIrBrowseFolder (*s);

    return {};
}

void HollvaneAudioProcessor::setLastIrFolder (int slot, const juce::File& folder)
{
    if (const auto s = slotFromNumber (slot))
        slots.setLastIrFolder (*s, folder);
}

//==============================================================================
bool HollvaneAudioProcessor::savePreset (const juce::String& name, juce::String* error)
{
    juce::MemoryBlock state;
    getStateInformation (state);
    const auto stored = slots.getStoredSlots();
    return presets.save (name, state, { stored[0].filePath, stored[1].filePath }, error);
}

bool HollvaneAudioProcessor::loadPreset (const juce::File& presetFile, juce::String* error)
{
    const auto state = presets.read (presetFile, error);

    if (! state.has_value())
        return false;

    setStateInformation (state->getData(), (int) state->getSize());
    return true;
}

juce::Array<juce::File> HollvaneAudioProcessor::listUserPresets() const
{
    return presets.listUserPresets();
}

juce::StringArray HollvaneAudioProcessor::factoryPresetNames() const
{
    return presets.factoryPresetNames();
}

bool HollvaneAudioProcessor::loadFactoryPreset (int index, int slot, juce::String* error)
{
    const auto target = slotFromNumber (slot);

    if (! target.has_value())
        return refuseSlot (error);

    const auto chosen = presets.factoryIr (index, error);

    if (! chosen.has_value())
        return false;

    {
        const ApplyingState applying (applyingState);

        for (const auto& [id, value] : factoryParameterSet())
            setPlainParameterValue (id, value);
    }

    resetPost();

    if (! slots.loadIrFile (*target, *chosen, error, false))
        return false;

    slots.setLastIrFolder (*target, chosen->getParentDirectory());
    return true;
}

void HollvaneAudioProcessor::setPlainParameterValue (const juce::String& parameterId, float value)
{
    auto* parameter = parameters.getParameter (parameterId);

    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (value)));
}

//==============================================================================
void HollvaneAudioProcessor::setOutputRampTarget (float target) noexcept { audioPath.setOutputRampTarget (target); }
float HollvaneAudioProcessor::getOutputRampTarget() const noexcept { return audioPath.getOutputRampTarget(); }
float HollvaneAudioProcessor::getPalmMuteGainReductionDb() const noexcept { return audioPath.getPalmMuteGainReductionDb(); }
bool HollvaneAudioProcessor::isApplyingState() const noexcept { return applyingState.load(); }
const juce::File& HollvaneAudioProcessor::getFactoryPackFolder() const noexcept { return factoryPackFolder; }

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
