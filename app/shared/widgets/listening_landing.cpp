/*
 * Builds the listening branch's landing page as a placeholder titled 听力.
 */
#include "shared/widgets/listening_landing.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

ListeningLanding::ListeningLanding(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("听力"));
}

} // namespace qv
