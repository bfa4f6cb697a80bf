#pragma once

#include "ui/PresetButton.h"

#include "ui/OverlayBox.h"
#include "ui/TextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace hollvane
{

/** The editor's preset overlay. It covers the whole editor, dims it, and
    draws a box of fixed pixel size in the middle: in list mode the FACTORY /
    USER tabs, the LOAD TO target (factory tab only), the preset rows and
    CLOSE; in save mode a name field, CANCEL and SAVE.

    The panel knows nothing of the processor: it is handed the two lists and
    reports choices through its four function objects. */
class PresetPanel : public juce::Component
{
public:
    PresetPanel();
    ~PresetPanel() override;

    std::function<void (int index, int slot)> onFactoryPresetChosen; ///< a factory row, with the target slot at click time
    std::function<void (const juce::File&)> onUserPresetChosen;      ///< a user row
    std::function<void (const juce::String& name)> onSave;           ///< SAVE with a trimmed, non-empty name
    std::function<void()> onClose;                                   ///< CLOSE, CANCEL, Escape in the name field

    /** Opens list mode on the FACTORY tab with target SLOT A, the rows built
        from these lists, no status, in front and visible. */
    void showPresetList (const juce::StringArray& factoryNames, const juce::Array<juce::File>& userPresetFiles);

    /** Opens save mode with an empty name field that takes the keyboard focus. */
    void showSaveMode();

    /** The status line's text, drawn as given; an empty text draws nothing. */
    void setStatus (const juce::String& text);

    bool isSaveMode() const noexcept { return saveMode; }
    const juce::String& getStatusText() const noexcept { return statusText; }

    using PaintedText = hollvane::PaintedText;

    /** The texts paint draws, in order, in the skin active now. */
    std::vector<PaintedText> paintedTexts() const;

    /** The box as paint draws it: fixed size, centred in the panel. */
    juce::Rectangle<float> boxBounds() const noexcept;

    static constexpr int boxWidth = 360;
    static constexpr int listBoxHeight = 470;
    static constexpr int saveBoxHeight = 178;
    static constexpr int rowWidth = 304;
    static constexpr int rowHeight = 30;
    static constexpr int rowPitch = 35;

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

private:
    int boxHeight() const noexcept { return saveMode ? saveBoxHeight : listBoxHeight; }
    void rebuildPresetRows();
    void selectTab (bool factory);
    void selectTarget (int slot);
    void requestSave();

    bool saveMode = false;
    bool factoryTab = true;
    int targetSlot = 0;
    juce::String title { "PRESETS" };
    juce::String statusText;
    juce::StringArray factoryNames;
    juce::Array<juce::File> userPresetFiles;

    juce::Viewport viewport;
    juce::Component rowContainer;
    juce::OwnedArray<PresetButton> rows; // destroyed before rowContainer

    PresetButton factoryTabButton { "FACTORY" };
    PresetButton userTabButton { "USER" };
    PresetButton slotAButton { "SLOT A" };
    PresetButton slotBButton { "SLOT B" };
    TextField nameEditor;
    PresetButton saveButton { "SAVE" };
    PresetButton closeButton { "CLOSE" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetPanel)
};

} // namespace hollvane
