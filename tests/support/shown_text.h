#pragma once

#include <QString>
#include <QTextDocument>

namespace qv::test {

// What a tooltip shows: Qt reads its text as rich text whenever it might be markup.
inline QString shownToolTip(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument shown;
    shown.setHtml(tip);
    return shown.toPlainText();
}

} // namespace qv::test
