#pragma once

#include <QWidget>

namespace qv {

// Not available yet: shows its title and says so.
class DictionaryLanding : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryLanding(QWidget* parent = nullptr);
};

} // namespace qv
