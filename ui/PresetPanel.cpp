#include "ui/PresetPanel.h"

namespace hollvane
{

PresetPanel::PresetPanel() = default;
PresetPanel::~PresetPanel() = default;

} // namespace hollvane
