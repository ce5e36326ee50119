#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

namespace qv {

// The character keys: they wrap into rows and never take the focus.
class DictationCharacterKeys : public QWidget {
public:
    explicit DictationCharacterKeys(QWidget* parent);

    void setKeys(const QStringList& keys, const std::function<void(const QString&)>& press);

    // The width of the screen decides the key size.
    void setScreenWidth(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return layoutFor(width, false); }
    QSize sizeHint() const override { return {keyWidth(400) * 7, layoutFor(keyWidth(400) * 7, false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width()); }

private:
    static constexpr int spacing = 6;

    int keyWidth(int available) const;
    int layoutFor(int width, bool apply) const;
    void place(int width) { layoutFor(width, true); }

    QList<QPushButton*> m_buttons;
    int m_screenWidth = 1200;
};

} // namespace qv
