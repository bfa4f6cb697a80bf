#pragma once

#include "engine/ConvolverBank.h"
#include "engine/FftScratch.h"
#include "engine/FilterChain.h"
#include "engine/IrFiles.h"
#include "engine/Parameters.h"
#include "engine/SlotDesign.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

/** The plug-in's audio processor: one per plug-in instance. It owns every
    piece of engine state; the editor reads and drives it on the message thread. */
class HollvaneAudioProcessor : public juce::AudioProcessor,
                               public juce::AsyncUpdater
{
public:
    HollvaneAudioProcessor();

    /** Looks for the factory IR pack below the given machine-wide data folder
        instead of the system's, so that tests can supply their own. */
    explicit HollvaneAudioProcessor (const juce::File& commonDataFolder);

    ~HollvaneAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    /** Rebuilds slot A (0) or B (1) from its raw IR: aligns B to A while A is
        audible, designs the variants, and hands them to the slot's engines. */
    void rebuildSlot (int slot);

    //==============================================================================
    // IR files and slots. Slot 0 is A; any other number is B.

    /** Reads an IR file into a slot and rebuilds it (and B after A, so that B
        is lined up with the new A). On failure the slot keeps what it had and
        error, when given, says why. absolute keeps the IR's own level. */
    bool loadIrFile (int slot, const juce::File& file, juce::String* error, bool absolute);

    /** Empties a slot: it stops playing at once. */
    void clearSlot (int slot);

    /** Remembers the folder a slot's IR came from, if it exists. */
    void setLastIrFolder (int slot, const juce::File& folder);

    /** Where a slot's file chooser opens: its last folder, else the factory
        pack, else nowhere in particular (an empty File). */
    juce::File getIrBrowseFolder (int slot) const;

    hollvane::IrSlotInfo getSlotInfo (int slot) const;

    /** Forgets the POST profile. */
    void resetPost();

    //==============================================================================
    // Presets and EXPORT IR, on the message thread. Each failure returns false
    // and, when error is given, says why; nothing is thrown.

    /** Writes the whole state, with the bytes of both slots' IR files, to the
        preset file named after the trimmed name (replacing one of that name). */
    bool savePreset (const juce::String& name, juce::String* error);

    /** Applies a preset file: its embedded IRs go to the preset IR cache and
        the state then restores from there. Both slots change. */
    bool loadPreset (const juce::File& presetFile, juce::String* error);

    /** The user preset files, in natural order of their names. */
    juce::Array<juce::File> listUserPresets() const;

    /** The factory presets' names; a name's index is what loadFactoryPreset takes. */
    juce::StringArray factoryPresetNames() const;

    /** Writes out the factory IR bank where needed, applies the factory
        setting and loads the chosen IR into the slot; the other slot keeps its IR. */
    bool loadFactoryPreset (int index, int slot, juce::String* error);

    /** Sets a parameter from a plain value, snapped to its range and steps,
        telling the host; an unknown ID does nothing. */
    void setPlainParameterValue (const juce::String& parameterId, float value);

    /** Renders the static chain's response to a unit impulse in a private
        instance with the live settings and writes it as a stereo float WAV. */
    bool exportIr (const juce::File& target, juce::String* error);

    hollvane::ConvolverBank& slotFor (int slot) noexcept { return slot == 0 ? slotA : slotB; }
    const hollvane::ConvolverBank& slotFor (int slot) const noexcept { return slot == 0 ? slotA : slotB; }

    //==============================================================================
    // What the editor polls and drives besides the parameters and the slots.

    /** The output gain the audio path fades to within 6 ms; the editor lowers
        it to 0 around a preset load and raises it to 1 afterwards. */
    void setOutputRampTarget (float target) noexcept { outputRampTarget.store (target); }
    float getOutputRampTarget() const noexcept { return outputRampTarget.load(); }

    /** The palm-mute gain reduction the audio thread published last, in dB. */
    float getPalmMuteGainReductionDb() const noexcept { return chainState.palmMuteGainReductionDb.load (std::memory_order_relaxed); }

    /** True on the message thread while a host state or a preset is being
        applied, parameter by parameter: changes seen then are not the user's,
        and the editor's links must not answer them by moving a partner. */
    bool isApplyingState() const noexcept { return applyingState.load(); }

    /** The factory IR pack folder this instance browses, whether or not it exists. */
    const juce::File& getFactoryPackFolder() const noexcept { return factoryPackFolder; }

    //==============================================================================
    // Engine state. The editor reads some of it directly (the meters, the
    // output-ramp target); tests inspect the rest.

    juce::AudioProcessorValueTreeState parameters;
    const hollvane::RawParameters raw { parameters };

    juce::CriticalSection slotLock;

    /** One background thread loads the IRs of every engine of this instance
        (JUCE's loader polls its queue, so a thread per engine would keep the
        machine busy while nothing plays). Declared before the slots so that
        it outlives their engines. */
    juce::dsp::ConvolutionMessageQueue engineLoader;
    hollvane::ConvolverBank slotA { engineLoader, 0 };
    hollvane::ConvolverBank slotB { engineLoader, 1 };
    std::atomic<bool> realignRequested { false };
    std::array<juce::String, 2> lastIrFolders;

    juce::AudioFormatManager formatManager;

    hollvane::SlotWorkBuffers workBuffersA;
    hollvane::SlotWorkBuffers workBuffersB;
    juce::AudioBuffer<float> detectorBuffer;

    double currentSampleRate = 44100.0;
    int currentNumChannels = 2;
    int preparedBlockSize = 0; ///< the audio path splits longer host blocks into pieces of this size

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother refineSmoother;
    Smoother bodySmoother;
    Smoother soulSmoother;
    Smoother blendSmoother;
    Smoother levelASmoother;
    Smoother levelBSmoother;
    Smoother tiltASmoother;
    Smoother tiltBSmoother;
    Smoother postTiltSmoother;
    Smoother outputRamp;
    std::atomic<float> outputRampTarget { 1.0f };

    std::array<float, 2> tiltStateA {};
    std::array<float, 2> tiltStateB {};
    std::array<float, 2> postTiltState {};

    hollvane::ChainState chainState;

    juce::CriticalSection profileLock;
    std::vector<float> postProfile;

    /** FFTW's scratch while the audio thread runs the engines. */
    hollvane::FftScratch fftScratch;

private:
    float parameterValue (const char* id) const;
    void setSmootherStartingValues();
    void installSlot (hollvane::ConvolverBank& bank, hollvane::DesignedSlot&& designed,
                      double impulseRate, bool alignedToA);

    // The audio path, in ProcessorAudio.cpp.
    struct BlockControls;
    BlockControls readControls (int numChannels) noexcept;
    void processPostMode (juce::AudioBuffer<float>& buffer, const BlockControls& controls) noexcept;
    void processSlots (juce::AudioBuffer<float>& buffer, const BlockControls& controls) noexcept;
    void runSlotConvolvers (hollvane::ConvolverBank& slot, hollvane::SlotWorkBuffers& work,
                            const juce::AudioBuffer<float>& block, const BlockControls& controls) noexcept;
    void applyOutputRamp (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;
    void requestRealignmentIfNeeded (bool readyA, bool readyB, float blend) noexcept;

    const juce::File factoryPackFolder;

    // Raised around setStateInformation and the factory setting's parameter pass.
    std::atomic<bool> applyingState { false };

    /** Raises the flag for a scope and puts back what it was, so nested
        applications (a preset restoring a state) end where they began. */
    struct ApplyingState
    {
        explicit ApplyingState (std::atomic<bool>& f) noexcept : flag (f), previous (f.exchange (true)) {}
        ~ApplyingState() { flag.store (previous); }
        ApplyingState (const ApplyingState&) = delete;
        ApplyingState& operator= (const ApplyingState&) = delete;

        std::atomic<bool>& flag;
        const bool previous;
    };

    // Serialises every slot load, clear and rebuild, whichever thread runs it:
    // the message thread, the host's preparing thread, and (on Linux, until an
    // editor attaches) the VST3 wrapper's own message thread.
    juce::CriticalSection rebuildLock;

    // What the engines were last prepared with, and whether prepareToPlay is
    // running (when no block is processed at all); guarded by rebuildLock.
    juce::dsp::ProcessSpec engineSpec {};
    bool enginesPrepared = false;
    bool preparing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollvaneAudioProcessor)
};
