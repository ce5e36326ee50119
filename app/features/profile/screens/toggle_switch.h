#pragma once

#include <QAbstractButton>

namespace qv {

// An on/off switch that shows the value it is given and never changes it itself: a click only
// emits `clicked`, and the owner sets the value that the service confirmed.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};

} // namespace qv
