#pragma once

#include <QWidget>

namespace qv {

class DictionaryScreen;

// "/dictionary": the dictionary branch's page, showing the dictionary search.
class DictionaryLanding : public QWidget {
    Q_OBJECT
public:
    explicit DictionaryLanding(QWidget* parent = nullptr);

    DictionaryScreen* screen() const { return m_screen; }

private:
    DictionaryScreen* m_screen;
};

} // namespace qv
