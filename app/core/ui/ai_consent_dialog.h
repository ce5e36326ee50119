#pragma once

#include <QDialog>
#include <QPointer>

#include <qcoro/qcorotask.h>

namespace qv {

// Asks for the consent to outside AI processing: accepted with "同意并继续", rejected with
// "不同意" or by closing it any other way.
class AiConsentDialog : public QDialog {
    Q_OBJECT
public:
    explicit AiConsentDialog(QWidget* parent = nullptr);

    // True when the user has agreed, before or now in this dialog (opened over `page`, through its
    // router when it has one, so that a change of session closes it); false when they refuse,
    // close the dialog or `page` is no longer shown. Nothing is recorded for a refusal.
    static QCoro::Task<bool> ensure(QPointer<QWidget> page, QString token);
};

} // namespace qv
