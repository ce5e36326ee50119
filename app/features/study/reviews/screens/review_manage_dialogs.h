#pragma once

#include "features/study/page/controllers/study_dispatch.h"
#include "features/study/common/screens/study_alert_dialog.h"
#include "features/study/common/screens/web_postpone_dialog.h"

#include <QObject>
#include <QString>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace qv {

// What a review-management dialog holds while it is open.
struct ReviewManageForm {
    QString category = QStringLiteral("meaningChinese");
    double hours = 0.25;
    bool all = false;
    bool busy = false;   // the request runs
    bool failed = false; // the request was not confirmed; only a reload helps
};

// The state of one opening of a review-management dialog and what its buttons ask for. The dialog
// redraws on every change; the caller runs the requests.
class ReviewManageModel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const ReviewManageForm& form() const { return m_form; }
    void setCategory(const QString& category);
    void setHours(double hours);
    void setAll(bool all);
    void setBusy(bool busy);
    // Not confirmed: busy ends, and the dialog offers only the reload.
    void setFailed();

Q_SIGNALS:
    void changed();
    // "确定推迟" or "只复习该类卡片".
    void confirmRequested();
    // "恢复自动学习".
    void automaticRequested();
    // "重新加载学习任务".
    void reloadRequested();

private:
    ReviewManageForm m_form;
};

// "推迟此类卡片": postpones the due cards of the current card's type by some hours, optionally with
// all other types. A tap beside it does not close it; nor does Escape while it is busy or failed.
class ReviewPostponeDialog : public WebPostponeDialog {
    Q_OBJECT
public:
    // `categoryLabel`: the category of the current card ("“德译汉”类").
    ReviewPostponeDialog(bool dark, const QString& categoryLabel, QWidget* parent = nullptr);
    ~ReviewPostponeDialog() override;

    ReviewManageModel* model() const;
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Parts;
    ReviewPostponeDialog(bool dark, const QString& title, std::unique_ptr<Parts> parts, QWidget* parent);
    void redraw();

    std::unique_ptr<Parts> m_parts;
};

// "选择复习卡片类型": reviews only cards of the chosen type, or goes back to the automatic choice.
class ReviewTypeDialog : public StudyAlertDialog {
    Q_OBJECT
public:
    ReviewTypeDialog(bool dark, const QList<ReviewTypeOption>& options, QWidget* parent = nullptr);

    ReviewManageModel* model() const { return m_model; }

private:
    void redraw();

    ReviewManageModel* m_model = nullptr;
    QComboBox* m_choice = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_automatic = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace qv
