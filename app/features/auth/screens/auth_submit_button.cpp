/*
 * A push button that shows a spinner in its centre in place of its text while busy. The caption is
 * kept in m_text, since the button's own text is emptied meanwhile.
 */
#include "features/auth/screens/auth_submit_button.h"

#include "core/theme/app_theme.h"
#include "core/ui/circular_progress_indicator.h"

#include <QEvent>
#include <QHBoxLayout>

namespace qv {

AuthSubmitButton::AuthSubmitButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
    , m_text(text)
    , m_spinner(new CircularProgressIndicator(this))
{
    // Set apart from the text, so that screen readers still have a name while the text is empty.
    setAccessibleName(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_spinner->hide();
    applyMetrics();
}

void AuthSubmitButton::setBusy(bool busy)
{
    m_busy = busy;
    setText(busy ? QString() : m_text);
    m_spinner->setVisible(busy);
    // Ending the busy state enables the button, even if something else had disabled it.
    setEnabled(!busy);
}

void AuthSubmitButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyMetrics();
}

void AuthSubmitButton::applyMetrics()
{
    // About the height of the button's text.
    const int side = AppTheme::em(this, 1.3);
    m_spinner->setFixedSize(side, side);
}

} // namespace qv
