#pragma once

#include "ui/OverlayBox.h"
#include "ui/TextField.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class HollvaneAudioProcessor;

namespace hollvane
{

class DialogSeam;

/** The EXPORT IR overlay: it covers the whole editor, dims it, and shows a
    box with the file-name field, the target-folder field with BROWSE, SAVE IR,
    CANCEL and one status line.

    The buttons only call the three function objects. The editor wires them
    to the three actions below, each a member here so that the editor's
    handlers are one line: showExportIrPanel from its EXPORT IR button,
    browseExportFolder from onBrowse and saveExportIr from onSave.

    Despite its name the panel exports: it writes the chain's response as a
    new IR file (the user's EXPORT IR). The name stays because the rest of
    the code, the tests and the notes on the panel know it by that name. */
class ImportIrPanel : public juce::Component
{
public:
    ImportIrPanel();
    ~ImportIrPanel() override;

    std::function<void()> onBrowse; ///< BROWSE
    std::function<void()> onSave;   ///< SAVE IR
    std::function<void()> onCancel; ///< CANCEL

    void setStatus (const juce::String& text);
    void clearStatus();
    const juce::String& getStatusText() const noexcept { return statusText; }

    /** Opens the panel on slot A's browse folder (else Documents, else the
        home folder) with the name "Hollvane IR" selected and focused. */
    void showExportIrPanel (const HollvaneAudioProcessor& processor);

    /** BROWSE: a folder chooser starting at the folder field's folder (else
        Documents); a chosen folder replaces the field and clears the status.
        It opens through the editor's dialogs, so it replaces any chooser
        still open there. */
    void browseExportFolder (DialogSeam& dialogs);

    /** SAVE IR: checks the name, the folder and the target in that order,
        then renders; hides the panel when the file was written, otherwise
        says why in the status line. Never overwrites a file. */
    void saveExportIr (HollvaneAudioProcessor& processor);

    /** Where the panel falls back to when no usable folder is at hand: the
        user's Documents folder, or the home folder when there is none. */
    static juce::File documentsFolder();

    /** The folder a typed text names: only an absolute path names one. A
        relative text would resolve against the host's working directory. */
    static juce::File folderFromText (const juce::String& text);

    /** The file name SAVE IR writes for a typed name: made legal, then ".wav"
        appended unless it already ends so (in any case). Empty when nothing
        legal is left. */
    static juce::String exportFileName (const juce::String& typedName);

    using PaintedText = hollvane::PaintedText;

    /** The texts paint draws, in order, in the skin active now. */
    std::vector<PaintedText> paintedTexts() const;

    /** The box as paint draws it: fixed size, centred in the panel. */
    juce::Rectangle<float> boxBounds() const noexcept;

    static constexpr int boxWidth = 380;
    static constexpr int boxHeight = 262;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    TextField fileNameEditor;
    TextField folderEditor;
    juce::TextButton browseButton { "BROWSE" };
    juce::TextButton saveButton { "SAVE IR" };
    juce::TextButton cancelButton { "CANCEL" };
    juce::String statusText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportIrPanel)
};

} // namespace hollvane
