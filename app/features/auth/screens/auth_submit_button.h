#pragma once

#include <QPushButton>

namespace qv {

class CircularProgressIndicator;

// The filled button of a form: its text, or a small spinner instead while the form's request runs
// (the button is disabled meanwhile).
class AuthSubmitButton : public QPushButton {
    Q_OBJECT
public:
    explicit AuthSubmitButton(const QString& text, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    CircularProgressIndicator* spinner() const { return m_spinner; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyMetrics();

    QString m_text;
    CircularProgressIndicator* m_spinner;
    bool m_busy = false;
};

} // namespace qv
