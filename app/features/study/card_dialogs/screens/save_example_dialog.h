#pragma once

#include "features/study/card_dialogs/screens/dialog_page.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace qv {

// Saves one example sentence of a word to the learner's saved items under exactly one tag (one of
// the tags of saved sentences, or one added here), with an optional note.
class SaveExampleDialog : public CardDialog {
    Q_OBJECT
public:
    // `text` is the sentence as plain text, shown for confirmation.
    SaveExampleDialog(QString wordId, QString exampleId, QString text, bool dark, QWidget* parent = nullptr);
    ~SaveExampleDialog() override;

    const QStringList& tags() const { return m_tags; }
    const std::optional<QString>& tag() const { return m_tag; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }
    bool tagsLoaded() const { return m_tagsLoaded; }

    static QCoro::Task<void> load(QPointer<SaveExampleDialog> self);
    static QCoro::Task<void> save(QPointer<SaveExampleDialog> self);
    void addTag();
    void chooseTag(const QString& tag);


private:
    void render();

    const QString m_wordId;
    const QString m_exampleId;
    QStringList m_tags;
    std::optional<QString> m_tag;
    std::optional<QString> m_errorText;
    bool m_loading = true;
    bool m_saving = false;
    bool m_saved = false;
    bool m_tagsLoaded = false;

    QWidget* m_progress = nullptr;
    QPushButton* m_retry = nullptr;
    QWidget* m_fields = nullptr;
    QPlainTextEdit* m_note = nullptr;
    QLabel* m_noteCounter = nullptr;
    QWidget* m_chips = nullptr;
    QLineEdit* m_newTag = nullptr;
    QPushButton* m_addTag = nullptr;
    QLabel* m_savedLine = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

// Opens the save sentence dialog over the flashcard screen `screen`; returns it (already open).
QDialog* showSaveExampleDialog(QWidget* screen, QString wordId, QString exampleId, QString text, bool dark);

} // namespace qv
