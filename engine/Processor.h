#pragma once

#include "engine/AudioPath.h"
#include "engine/FftScratch.h"
#include "engine/IrFiles.h"
#include "engine/Parameters.h"
#include "engine/PresetLibrary.h"
#include "engine/SlotBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <vector>

/** The plug-in's audio processor, one per plug-in instance: the host's and
    the editor's way in. It glues together the objects that do the work (the
    slot bank, the audio path, the preset library) and keeps the state blob.
    Everything the editor calls runs on the message thread. Slot numbers are
    0 for IR A and 1 for IR B; any other number is refused. */
class HollvaneAudioProcessor : public juce::AudioProcessor,
                               private juce::AsyncUpdater
{
    // First of all members, so the last to go: the engines that plan are gone by then.
    hollvane::FftwPlannerUse fftwPlanner;

public:
    /** The parameter tree "HollvaneState": host automation, the editor's attachments, state and presets. */
    juce::AudioProcessorValueTreeState parameters;

    /** A processor that finds the factory IR pack below the system's machine-wide data folder. */
    HollvaneAudioProcessor();

    /** A processor that finds the factory IR pack below the given folder (for tests). */
    explicit HollvaneAudioProcessor (const juce::File& commonDataFolder);

    /** Waits for a slot rebuild another thread runs and cancels a pending re-alignment. */
    ~HollvaneAudioProcessor() override;

    //==============================================================================
    /** "Hollvane". */
    const juce::String getName() const override;
    /** Sizes the audio path and the engines for the rate and block size and rebuilds every loaded slot. */
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    /** Keeps everything allocated. */
    void releaseResources() override;
    using AudioProcessor::processBlock;
    /** Plays one block on the audio thread; MIDI is ignored. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** 0.25 s. */
    double getTailLengthSeconds() const override;
    /** No MIDI in. */
    bool acceptsMidi() const override;
    /** No MIDI out. */
    bool producesMidi() const override;
    /** A new editor on this processor, owned by the host's wrapper. */
    juce::AudioProcessorEditor* createEditor() override;
    /** There is an editor. */
    bool hasEditor() const override;
    /** One program. */
    int getNumPrograms() override;
    /** Program 0. */
    int getCurrentProgram() override;
    /** Does nothing. */
    void setCurrentProgram (int index) override;
    /** The empty name. */
    const juce::String getProgramName (int index) override;
    /** Does nothing. */
    void changeProgramName (int index, const juce::String& newName) override;
    /** The state blob: the parameters, both slots' files and flags, the IR folders and the POST profile. */
    void getStateInformation (juce::MemoryBlock& destData) override;
    /** Restores a state blob, loading its IR files; a damaged blob changes nothing. */
    void setStateInformation (const void* data, int sizeInBytes) override;
    /** Matching mono or stereo input and output only. */
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Reads an IR file into a slot and rebuilds it (B follows a new A); on failure the slot keeps its IR and error says why. */
    bool loadIrFile (int slot, const juce::File& file, juce::String* error, bool absolute);
    /** Empties a slot: it stops playing at once. */
    void clearSlot (int slot);
    /** What the editor shows of a slot (an empty record for an unknown slot). */
    hollvane::IrSlotInfo getSlotInfo (int slot) const;
    /** Where a slot's file chooser opens: its last folder, else the factory pack, else an empty File. */
    juce::File getIrBrowseFolder (int slot) const;
    /** Remembers the folder a slot's IR came from, if it exists. */
    void setLastIrFolder (int slot, const juce::File& folder);

    /** Writes the whole state with both slots' IR files to the preset named after the trimmed name. */
    bool savePreset (const juce::String& name, juce::String* error);
    /** Applies a preset file, its embedded IRs restored through the preset IR cache; both slots change. */
    bool loadPreset (const juce::File& presetFile, juce::String* error);
    /** The user preset files, in natural order of their names. */
    juce::Array<juce::File> listUserPresets() const;
    /** The factory presets' names; a name's index is what loadFactoryPreset takes. */
    juce::StringArray factoryPresetNames() const;
    /** Applies the factory setting and loads factory IR index into the slot; the other slot keeps its IR. */
    bool loadFactoryPreset (int index, int slot, juce::String* error);
    /** Sets a parameter from a plain value, snapped to its range and steps, telling the host; an unknown ID does nothing. */
    void setPlainParameterValue (const juce::String& parameterId, float value);
    /** Renders the static chain's response to a unit impulse and writes it as a stereo float WAV file. */
    bool exportIr (const juce::File& target, juce::String* error);

    /** Sets the output gain (0..1) the audio path fades to within 6 ms, as around a preset load. */
    void setOutputRampTarget (float target) noexcept;
    /** The output gain the audio path fades to. */
    float getOutputRampTarget() const noexcept;
    /** The palm-mute gain reduction the audio thread published last, in dB, for the meter. */
    float getPalmMuteGainReductionDb() const noexcept;
    /** True on the message thread while a host state or a preset is applied: its parameter changes are not the user's. */
    bool isApplyingState() const noexcept;
    /** The factory IR pack folder this instance browses, whether or not it exists. */
    const juce::File& getFactoryPackFolder() const noexcept;

private:
    void handleAsyncUpdate() override;
    void resetPost();

    const hollvane::ParameterReader parameterReader { parameters };
    const juce::File factoryPackFolder;
    hollvane::SlotBank slots;
    hollvane::AudioPath audioPath;
    const hollvane::PresetLibrary presets {};

    // The sample rate of the last prepareToPlay, which EXPORT IR renders at.
    std::atomic<double> currentSampleRate { 44100.0 };

    juce::CriticalSection profileLock;
    std::vector<float> postProfile;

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

    // Tests reach the audio path through this, to put a chosen reading on the meter.
    friend struct ProcessorTestAccess;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HollvaneAudioProcessor)
};
