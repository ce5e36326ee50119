#pragma once

#include <QDialog>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace qv {

// A dialog of the profile pages: its title, its content, a row of text buttons at the end.
// It is modal and is shown with `awaitDialog`, never with exec().
class ProfileDialog : public QDialog {
    Q_OBJECT
public:
    explicit ProfileDialog(const QString& title, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return m_content; }
    // A text button at the end of the row; `accepts` closes with Accepted, else with Rejected.
    QPushButton* addButton(const QString& text, const QString& objectName, bool accepts);

private:
    QVBoxLayout* m_content;
    QHBoxLayout* m_buttons;
};

} // namespace qv
