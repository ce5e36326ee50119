#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qv {

// An alert dialog of the flashcard screen: the title, a body that scrolls when it does not fit and
// the actions in a row at the bottom right. White, or dark slate with light text in the dark look.
// Open it with open() (core/ui/await_dialog.h), never exec().
class StudyAlertDialog : public QDialog {
    Q_OBJECT
public:
    StudyAlertDialog(bool dark, const QString& title, QWidget* parent = nullptr);

    bool isDark() const { return m_dark; }
    // The body's column; the caller adds its content.
    QVBoxLayout* bodyLayout() const { return m_bodyLayout; }
    QScrollArea* bodyArea() const { return m_scroll; }
    // A body text that wraps.
    QLabel* addText(const QString& text, const QString& objectName);
    // The actions, left to right at the right end.
    void addAction(QWidget* action);

    enum class ActionKind {
        plain,  // a text button
        danger, // a red filled button with white text
    };
    QPushButton* makeAction(const QString& text, const QString& objectName, ActionKind kind);

    // While this answers false, Escape and the window's close do not close the dialog (its own
    // actions still do, through done()).
    void setClosable(std::function<bool()> closable) { m_closable = std::move(closable); }
    void reject() override;
    // Sizes the body to its content again (after lines were shown or hidden).
    void fitBody();

protected:
    void showEvent(QShowEvent* event) override;

private:
    const bool m_dark;
    QVBoxLayout* m_bodyLayout = nullptr;
    QScrollArea* m_scroll = nullptr;
    QHBoxLayout* m_actions = nullptr;
    std::function<bool()> m_closable;
};

} // namespace qv
