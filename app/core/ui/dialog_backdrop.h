#pragma once

class QApplication;

namespace qv {

// While a modal dialog is shown over a window, the window under it is dimmed. A dialog that
// paints its own backdrop (it covers the window itself) sets the property "paintsBackdrop".
void installDialogBackdrop(QApplication& app);

} // namespace qv
