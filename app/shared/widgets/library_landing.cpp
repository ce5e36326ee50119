/*
 * Builds the library branch's landing page as a placeholder titled 资料库.
 */
#include "shared/widgets/library_landing.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

LibraryLanding::LibraryLanding(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("资料库"));
}

} // namespace qv
