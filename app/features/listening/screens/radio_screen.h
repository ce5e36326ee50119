#pragma once

#include <QWidget>

namespace qv {

// The radio of the listening branch. Not available yet: its app bar and one line saying so.
class RadioScreen : public QWidget {
    Q_OBJECT
public:
    explicit RadioScreen(QWidget* parent = nullptr);
};

} // namespace qv
