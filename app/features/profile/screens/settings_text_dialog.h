#pragma once

#include "shared/dialogs/profile_dialog.h"

class QLineEdit;

namespace qv {

// Edits one text setting: a one-line field pre-filled with the stored value, "取消" and "保存".
// "保存" gives the text trimmed of surrounding blanks through `saved`.
class SettingsTextDialog : public ProfileDialog {
    Q_OBJECT
public:
    SettingsTextDialog(const QString& label, const QString& value, bool numeric, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    void done(int result) override;

Q_SIGNALS:
    void saved(const QString& text);

private:
    QLineEdit* m_field;
};

} // namespace qv
