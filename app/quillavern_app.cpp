#include "quillavern_app.h"

#include <QLabel>
#include <QMainWindow>

namespace qv {

void installRoot(QMainWindow* window)
{
    // Replaced by the router-driven root once it lands.
    auto* label = new QLabel(QStringLiteral("Quillavern"), window);
    label->setAlignment(Qt::AlignCenter);
    window->setCentralWidget(label);
}

} // namespace qv
