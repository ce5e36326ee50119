/*
 * Builds the dictionary branch's landing page as a placeholder titled 词典.
 */
#include "shared/widgets/dictionary_landing.h"

#include "shared/widgets/placeholder_page.h"

namespace qv {

DictionaryLanding::DictionaryLanding(QWidget* parent)
    : QWidget(parent)
{
    buildPlaceholderPage(this, QStringLiteral("词典"));
}

} // namespace qv
