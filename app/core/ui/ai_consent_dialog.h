#pragma once

#include <QDialog>

namespace qv {

// Asks for the consent to outside AI processing: accepted with "同意并继续", rejected with
// "不同意" or by closing it any other way.
class AiConsentDialog : public QDialog {
    Q_OBJECT
public:
    explicit AiConsentDialog(QWidget* parent = nullptr);
};

} // namespace qv
