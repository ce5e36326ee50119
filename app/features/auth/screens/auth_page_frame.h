#pragma once

#include <QWidget>

class QEvent;
class QVBoxLayout;

namespace qv {

// The frame of the sign-in and registration pages: the page background and on it one narrow
// centred column that scrolls when the window is too low for it.
class AuthPageFrame : public QWidget {
    Q_OBJECT
public:
    // `columnEms`: the column's greatest width, in units of the text size.
    explicit AuthPageFrame(double columnEms, QWidget* parent = nullptr);

    // The column to fill, top to bottom.
    QVBoxLayout* column() const { return m_layout; }
    // Adds the logo, the name in bold and the slogan.
    void addBrandHeader();

protected:
    void changeEvent(QEvent* event) override;

private:
    // The widths and margins follow the text size, which the page zoom changes.
    void applyMetrics();

    double m_columnEms;
    QWidget* m_column;
    QVBoxLayout* m_layout;
};

} // namespace qv
