#include "core/ui/plain_text.h"

#include <QAction>
#include <QLabel>
#include <QTextDocument>

namespace qv {

QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(parent);
    setPlainText(label, text);
    return label;
}

void setPlainText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
}

QString plainToolTip(const QString& text)
{
    // A tooltip has no format of its own: text that might be read as markup goes as escaped rich text.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpacePre) : text;
}

void setPlainToolTip(QWidget* widget, const QString& text) { widget->setToolTip(plainToolTip(text)); }

void setPlainToolTip(QAction* action, const QString& text) { action->setToolTip(plainToolTip(text)); }

} // namespace qv
