#pragma once

#include <QDialog>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace qv {

// Shown when the preferred review card type has no due card left: choose another type, or go
// back to the automatic choice.
class ReviewTypeCompletePage : public QWidget {
    Q_OBJECT
public:
    explicit ReviewTypeCompletePage(QWidget* parent = nullptr);

Q_SIGNALS:
    void chooseRequested();
    void automaticRequested();
};

// The review card types to choose from; choosing one closes the dialog (accepted) with its card
// type written into `choice`.
class ReviewTypePicker : public QDialog {
    Q_OBJECT
public:
    explicit ReviewTypePicker(std::shared_ptr<std::optional<QString>> choice, QWidget* parent = nullptr);

private:
    std::shared_ptr<std::optional<QString>> m_choice;
};

} // namespace qv
