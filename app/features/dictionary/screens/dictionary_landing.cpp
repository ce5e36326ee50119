/*
 * Fills its page with a single DictionaryScreen, laid out without margins, and adds no behaviour
 * beyond handing out that child.
 */
#include "features/dictionary/screens/dictionary_landing.h"

#include "features/dictionary/screens/dictionary_screen.h"

#include <QVBoxLayout>

namespace qv {

DictionaryLanding::DictionaryLanding(QWidget* parent)
    : QWidget(parent)
    , m_screen(new DictionaryScreen(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_screen);
}

} // namespace qv
