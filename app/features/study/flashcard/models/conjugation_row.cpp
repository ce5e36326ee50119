/*
 * Judges a typed conjugation by bringing the typed text into one normal form and looking that up
 * in the row's accepted forms, which are compared as they were given.
 */
#include "features/study/flashcard/models/conjugation_row.h"

#include <QRegularExpression>

namespace qv {

ConjugationRow::ConjugationRow(QString label, QString word, QStringList answers, bool apostropheLoose)
    : m_label(std::move(label))
    , m_word(std::move(word))
    , m_answers(std::move(answers))
    , m_apostropheLoose(apostropheLoose)
{
}

bool ConjugationRow::accepts(const QString& answer) const
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = QString(answer).replace(whiteSpace, QStringLiteral(" ")).trimmed();

    // Six full stops typed for an ellipsis; a row holds at most two of them.
    const QString dots = QStringLiteral("......");
    // Each pass replaces the leftmost run, so twelve stops in a row become two ellipses.
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = text.indexOf(dots);
        if (at < 0)
            break;
        text.replace(at, dots.size(), QStringLiteral("……"));
    }

    if (m_apostropheLoose) {
        const qsizetype at = text.indexOf(QChar(0x2019));
        if (at >= 0)
            text[at] = QLatin1Char('\'');
    }
    // An empty answer is refused even when the list holds an empty form, which splitting "a / "
    // leaves behind.
    return !text.isEmpty() && m_answers.contains(text);
}

} // namespace qv
