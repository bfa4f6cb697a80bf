#include "ui/ValueEntryPanel.h"

namespace hollvane
{

ValueEntryPanel::ValueEntryPanel() = default;
ValueEntryPanel::~ValueEntryPanel() = default;

} // namespace hollvane
