#pragma once

#include <QDialog>

#include <memory>

namespace qv {

// "确认不再复习？": confirms marking a dictation sentence as too easy, with the choice not to ask again.
class DictationTooEasyDialog : public QDialog {
    Q_OBJECT
public:
    // Filled when the learner confirms; outlives the dialog.
    struct Choice {
        bool confirmed = false;
        bool dontAskAgain = false;
    };

    explicit DictationTooEasyDialog(std::shared_ptr<Choice> choice, QWidget* parent = nullptr);

private:
    std::shared_ptr<Choice> m_choice;
};

} // namespace qv
