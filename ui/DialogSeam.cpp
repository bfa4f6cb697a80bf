#include "ui/DialogSeam.h"

#include <utility>

namespace hollvane::dialogs
{

namespace
{
    // The test seam: empty while the native dialogs are in use.
    ChooserFunction replacementChooser;
    AlertFunction replacementAlert;

    void showNativeChooser (const ChooserRequest& request, std::unique_ptr<juce::FileChooser>& holder, ChooserAnswer answer)
    {
        holder = std::make_unique<juce::FileChooser> (request.title, request.startFolder, request.patterns, true, false, nullptr);

        const bool folders = request.mode == ChooserMode::chooseFolder;
        const int flags = juce::FileBrowserComponent::openMode
                        | (folders ? juce::FileBrowserComponent::canSelectDirectories
                                   : juce::FileBrowserComponent::canSelectFiles);

        holder->launchAsync (flags, [answer = std::move (answer)] (const juce::FileChooser& chooser)
        {
            const auto result = chooser.getResult();

            if (answer != nullptr)
                answer (result == juce::File() ? std::nullopt : std::optional<juce::File> (result));
        });
    }
} // namespace

void showChooser (const ChooserRequest& request, std::unique_ptr<juce::FileChooser>& holder, ChooserAnswer answer)
{
    if (replacementChooser != nullptr)
        replacementChooser (request, holder, std::move (answer));
    else
        showNativeChooser (request, holder, std::move (answer));
}

void showAlert (const juce::String& message)
{
    if (replacementAlert != nullptr)
        replacementAlert (message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Hollvane", message);
}

ScopedReplacement::ScopedReplacement (ChooserFunction chooser, AlertFunction alert)
    : previousChooser (std::exchange (replacementChooser, std::move (chooser))),
      previousAlert (std::exchange (replacementAlert, std::move (alert)))
{
}

ScopedReplacement::~ScopedReplacement()
{
    replacementChooser = std::move (previousChooser);
    replacementAlert = std::move (previousAlert);
}

} // namespace hollvane::dialogs
