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
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qv {

// Saves one teacher question or note of the card's notes panel to the learner's saved items under
// exactly one tag, chosen from the given tags or added here. Not dismissible while it saves.
class SaveQuestionDialog : public CardDialog {
    Q_OBJECT
public:
    SaveQuestionDialog(QString id, QString questionText, QStringList tags, bool dark, QWidget* parent = nullptr);
    ~SaveQuestionDialog() override;

    const QStringList& tags() const { return m_tags; }
    const std::optional<QString>& tag() const { return m_tag; }
    const std::optional<QString>& message() const { return m_message; }
    bool saving() const { return m_saving; }
    bool saved() const { return m_saved; }

    void addTag();
    void chooseTag(const QString& tag);
    static QCoro::Task<void> save(QPointer<SaveQuestionDialog> self);

    void reject() override;

private:
    void render();

    const QString m_id;
    QStringList m_tags;
    std::optional<QString> m_tag;
    std::optional<QString> m_message;
    bool m_saving = false;
    bool m_saved = false;

    QToolButton* m_closeIcon = nullptr;
    QWidget* m_tagList = nullptr;
    QVBoxLayout* m_tagRows = nullptr;
    QLineEdit* m_newTag = nullptr;
    QPushButton* m_addTag = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_close = nullptr;
};

// Opens the save question dialog over the flashcard screen `screen`; returns it (already open).
QDialog* showSaveQuestionDialog(QWidget* screen, QString id, QString questionText, QStringList tags, bool dark);

} // namespace qv
