// What the editor's cards, overlays and top-bar buttons do: each event
// reaches one editor operation, which calls the processor at once on the
// message thread.

#include "ui/PluginEditor.h"

#include "ui/ImpulseBrowsing.h"

#include <utility>

void HollvaneAudioProcessorEditor::connectActions()
{
    for (auto [card, slot] : { std::pair { &slotCardA, 0 }, std::pair { &slotCardB, 1 } })
    {
        card->onClick = [this, slot = slot] { chooseImpulseFile (slot); };
        card->onClear = [this, slot = slot] { processorRef.clearSlot (slot); };
        card->onPrevious = [this, slot = slot] { stepImpulseInFolder (slot, -1); };
        card->onNext = [this, slot = slot] { stepImpulseInFolder (slot, +1); };
        card->onFileDropped = [this, slot = slot] (const juce::File& file) { loadImpulseIntoSlot (slot, file); };
    }

    exportIrButton.onClick = [this] { showExportIrPanel(); };
    exportIrPanel.onBrowse = [this] { browseExportFolder(); };
    exportIrPanel.onSave = [this] { saveExportIr(); };
    exportIrPanel.onCancel = [this] { exportIrPanel.setVisible (false); };

    // The panel's own four handlers were set by presetActions as it was built.
    presetsButton.onClick = [this] { presetActions.showPresetList(); };
    savePresetButton.onClick = [this] { presetActions.showSaveMode(); };
}

void HollvaneAudioProcessorEditor::loadImpulseIntoSlot (int slot, const juce::File& file)
{
    hollvane::loadImpulseIntoSlot (processorRef, dialogs, slot, file);
}

void HollvaneAudioProcessorEditor::chooseImpulseFile (int slot)
{
    hollvane::chooseImpulseFile (processorRef, dialogs, slot);
}

void HollvaneAudioProcessorEditor::stepImpulseInFolder (int slot, int direction)
{
    hollvane::stepImpulseInFolder (processorRef, dialogs, slot, direction, stepPositions[(size_t) slot]);
}

void HollvaneAudioProcessorEditor::showExportIrPanel()
{
    exportIrPanel.showExportIrPanel (processorRef);
}

void HollvaneAudioProcessorEditor::browseExportFolder()
{
    exportIrPanel.browseExportFolder (dialogs);
}

void HollvaneAudioProcessorEditor::saveExportIr()
{
    exportIrPanel.saveExportIr (processorRef);
}
