#include "ui/PresetPanelController.h"

#include "engine/Processor.h"

namespace hollvane
{

namespace
{
    juce::String shownError (const juce::String& error, const juce::String& fallback)
    {
        return error.isNotEmpty() ? error.toUpperCase() : fallback;
    }
} // namespace

PresetPanelController::PresetPanelController (HollvaneAudioProcessor& p, PresetPanel& presetPanel)
    : processor (p), panel (&presetPanel)
{
    presetPanel.onClose = [this]
    {
        if (panel != nullptr)
            panel->setVisible (false);
    };

    presetPanel.onFactoryPresetChosen = [this] (int index, int slot)
    {
        startDeferredLoad ([index, slot] (HollvaneAudioProcessor& proc, juce::String* error)
                           { return proc.loadFactoryPreset (index, slot, error); },
                           "COULD NOT LOAD FACTORY PRESET");
    };

    presetPanel.onUserPresetChosen = [this] (const juce::File& file)
    {
        startDeferredLoad ([file] (HollvaneAudioProcessor& proc, juce::String* error)
                           { return proc.loadPreset (file, error); },
                           "COULD NOT LOAD PRESET");
    };

    presetPanel.onSave = [this] (const juce::String& name) { savePreset (name); };
}

PresetPanelController::~PresetPanelController()
{
    // The editor is going away during the wait: the load is dropped with it,
    // but the output was faded out for it and must come back, or the plug-in
    // would stay silent until the host next prepares it.
    if (loadPending)
        processor.setOutputRampTarget (1.0f);

    if (panel != nullptr)
    {
        panel->onClose = nullptr;
        panel->onFactoryPresetChosen = nullptr;
        panel->onUserPresetChosen = nullptr;
        panel->onSave = nullptr;
    }
}

void PresetPanelController::showPresetList()
{
    if (panel != nullptr)
        panel->showPresetList (processor.factoryPresetNames(), processor.listUserPresets());
}

void PresetPanelController::showSaveMode()
{
    if (panel != nullptr)
        panel->showSaveMode();
}

void PresetPanelController::startDeferredLoad (PresetLoad load, const juce::String& fallbackError)
{
    // The disabled panel takes no clicks meanwhile; this holds for callers too.
    if (loadPending)
        return;

    loadPending = true;
    processor.setOutputRampTarget (0.0f);

    if (panel != nullptr)
        panel->setEnabled (false);

    std::function<void()> finish = [self = juce::WeakReference<PresetPanelController> (this),
                                    load = std::move (load), fallbackError]
    {
        if (auto* controller = self.get())
            controller->finishDeferredLoad (load, fallbackError);
    };

    if (deferral)
        deferral (loadDelayMs, std::move (finish));
    else
        juce::Timer::callAfterDelay (loadDelayMs, std::move (finish));
}

void PresetPanelController::setDeferral (Deferral newDeferral)
{
    deferral = std::move (newDeferral);
}

void PresetPanelController::finishDeferredLoad (const PresetLoad& load, const juce::String& fallbackError)
{
    juce::String error;
    const bool ok = load (processor, &error);

    loadPending = false;
    processor.setOutputRampTarget (1.0f);

    if (panel == nullptr)
        return;

    panel->setEnabled (true);

    if (ok)
        panel->setVisible (false);
    else
        panel->setStatus (shownError (error, fallbackError));
}

void PresetPanelController::savePreset (const juce::String& name)
{
    juce::String error;

    if (! processor.savePreset (name, &error))
    {
        if (panel != nullptr)
            panel->setStatus (shownError (error, "COULD NOT SAVE PRESET"));

        return;
    }

    // Both lists are read after the save, so the new preset is among them.
    showPresetList();
}

} // namespace hollvane
