#pragma once

#include "features/study/common/screens/study_alert_dialog.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;

namespace qv {

// The confirmation of a card skip ("postpone42" or "mastered"), with the check box that switches
// it off for good. Only "确定42天后再复习" / "确定跳过" confirms; any other way out does not.
class CardSkipDialog : public StudyAlertDialog {
    Q_OBJECT
public:
    // Filled when the learner confirms; outlives the dialog.
    struct Choice {
        bool confirmed = false;
        bool dontAskAgain = false;
    };

    CardSkipDialog(const QString& action, bool dark, std::shared_ptr<Choice> choice, QWidget* parent = nullptr);

    QCheckBox* dontAskBox() const { return m_dontAsk; }

private:
    std::shared_ptr<Choice> m_choice;
    QCheckBox* m_dontAsk = nullptr;
};

// The confirmation of skipping every card of an English word or phrase; confirmed each time
// (accepted). "查看单词或短语" is offered when the word has an id, and enabled when `onLookup` is given.
class WordSkipDialog : public StudyAlertDialog {
    Q_OBJECT
public:
    WordSkipDialog(const std::optional<QString>& headword, bool hasWordId, std::function<void()> onLookup, bool dark,
                   QWidget* parent = nullptr);
};

} // namespace qv
