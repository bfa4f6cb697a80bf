#include "ui/ImportIrPanel.h"

namespace hollvane
{

ImportIrPanel::ImportIrPanel() = default;
ImportIrPanel::~ImportIrPanel() = default;

} // namespace hollvane
