#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// One row of a conjugation table: the pronoun, the verb shown beside the field and the accepted forms.
class ConjugationRow {
public:
    ConjugationRow(QString label, QString word, QStringList answers, bool apostropheLoose);

    const QString& label() const { return m_label; }
    // May be empty.
    const QString& word() const { return m_word; }
    const QStringList& answers() const { return m_answers; }
    // The first typographic apostrophe of a typed answer counts as a plain one (French, Spanish).
    bool apostropheLoose() const { return m_apostropheLoose; }

    // Whether the typed answer, with its white space collapsed and trimmed, is one of the forms (case-sensitive).
    bool accepts(const QString& answer) const;

private:
    QString m_label;
    QString m_word;
    QStringList m_answers;
    bool m_apostropheLoose = false;
};

} // namespace qv
