#pragma once

#include "core/platform/host_plugins.h"

class QWidget;

namespace qv {

// The factories of the host's native facilities, handed to the App library's entry. Nothing is
// created here: each facility is made when the App first uses it. Dialogs open over `window`.
HostPlugins makeHostPlugins(QWidget* window);

} // namespace qv
