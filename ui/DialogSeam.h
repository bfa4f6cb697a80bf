#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

/** The one way the editor asks the user for a file or a folder and shows an
    alert. Both go through a replaceable function, so that tests answer them
    without a native dialog. */
namespace hollvane::dialogs
{

enum class ChooserMode
{
    openFile,    ///< pick one existing file
    chooseFolder ///< pick one existing folder
};

struct ChooserRequest
{
    juce::String title;
    juce::File startFolder;        ///< where the chooser opens; an empty File leaves it to the system
    juce::String patterns;         ///< e.g. "*.wav;*.aif;*.aiff"; empty offers every file
    ChooserMode mode = ChooserMode::openFile;
};

/** Receives the chosen file or folder, or nothing when the user cancelled.
    Runs on the message thread, after showChooser has returned. */
using ChooserAnswer = std::function<void (std::optional<juce::File>)>;

/** Shows a chooser for a request. The native one lives in holder, so that
    storing the next chooser there (or resetting holder) closes it and drops
    its answer; a replacement may ignore holder. */
using ChooserFunction = std::function<void (const ChooserRequest&, std::unique_ptr<juce::FileChooser>& holder, ChooserAnswer)>;

/** Shows an alert titled "Hollvane" with a message and an OK button, without waiting. */
using AlertFunction = std::function<void (const juce::String& message)>;

/** Shows a chooser through the replacement when one is installed, else natively. */
void showChooser (const ChooserRequest& request, std::unique_ptr<juce::FileChooser>& holder, ChooserAnswer answer);

/** Shows an alert through the replacement when one is installed, else natively. */
void showAlert (const juce::String& message);

/** Installs a replacement chooser and alert while it lives and puts back
    what was there before (an empty function keeps the native dialog). */
class ScopedReplacement
{
public:
    ScopedReplacement (ChooserFunction chooser, AlertFunction alert);
    ~ScopedReplacement();

    ScopedReplacement (const ScopedReplacement&) = delete;
    ScopedReplacement& operator= (const ScopedReplacement&) = delete;

private:
    ChooserFunction previousChooser;
    AlertFunction previousAlert;
};

} // namespace hollvane::dialogs
