#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace qv {

class NewCardPreview;
class ReviewManageModel;

// The review management of a review card ("推迟此类卡片", "选择复习卡片类型", through the batch's
// `manage`) and, on every card screen, "上一张卡片": the page of the card answered last. Offers the
// buttons "postponeType", "chooseReviewType" and "previousCard".
class ReviewManagement : public QObject {
    Q_OBJECT
public:
    // Lives as a child of `screen`.
    explicit ReviewManagement(NewCardPreview& screen);

    // Opens the postpone dialog (true) or the card-type dialog (false).
    void reviewManage(bool postpone);
    QCoro::Task<void> openPreviousCard();

private:
    bool manageOffered() const;
    bool previousOffered() const;
    // "确定推迟" / "只复习该类卡片" (`automatic` false) and "恢复自动学习" (`automatic` true).
    QCoro::Task<void> runManage(QPointer<QDialog> dialog, QPointer<ReviewManageModel> model, bool postpone,
                                bool automatic);

    NewCardPreview& m_screen;
};

} // namespace qv
