#pragma once

#include <QWidget>

namespace qv {

// The light gradient behind most pages, filling all the space it is given, with the page on top.
// Pages on it keep their own background transparent.
class AppBackground : public QWidget {
    Q_OBJECT
public:
    explicit AppBackground(QWidget* child = nullptr, QWidget* parent = nullptr);

    // Puts `child` on the background (it fills the background; a previous child is deleted).
    void setChild(QWidget* child);
    QWidget* child() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_child = nullptr;
};

} // namespace qv
