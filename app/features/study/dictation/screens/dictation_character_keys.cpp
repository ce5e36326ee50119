/*
 * Shows a row-wrapping set of buttons that pass their text to a callback. One routine, layoutFor,
 * both measures and places them, so the height reported to a layout matches the rows drawn.
 */
#include "features/study/dictation/screens/dictation_character_keys.h"

#include "features/study/dictation/screens/dictation_screen_look.h"

#include <QPushButton>

#include <algorithm>

namespace qv {

using dictation_look::narrowBelow;

DictationCharacterKeys::DictationCharacterKeys(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setObjectName(QStringLiteral("characterKeys"));
}

void DictationCharacterKeys::setKeys(const QStringList& keys, const std::function<void(const QString&)>& press)
{
    // The old buttons are deleted at once, so `press` must not call setKeys while a click is being
    // delivered.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (const QString& key : keys) {
        auto* button = new QPushButton(key, this);
        button->setProperty("kind", QStringLiteral("key"));
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QPushButton::clicked, this, [press, key] { press(key); });
        // A child added to a parent that is already visible stays hidden until shown.
        button->show();
        m_buttons.append(button);
    }
    updateGeometry();
    place(width());
}

void DictationCharacterKeys::setScreenWidth(int width)
{
    m_screenWidth = width;
    updateGeometry();
    place(this->width());
}

int DictationCharacterKeys::keyWidth(int available) const
{
    if (m_screenWidth >= 1200)
        return 56;
    if (m_screenWidth >= narrowBelow)
        return 44;
    // Seven keys and six gaps fill a narrow row: 320 pixels give (320 - 36) / 7 = 40.
    return std::max(28, (available - 6 * spacing) / 7);
}

int DictationCharacterKeys::layoutFor(int width, bool apply) const
{
    if (m_buttons.isEmpty())
        return 0;
    const int keyW = keyWidth(width);
    const int keyH = 40;
    int x = 0;
    int y = 0;
    for (QPushButton* button : m_buttons) {
        // The first key of a row is placed even if it is too wide. With 44-pixel keys, a width of
        // 200 holds four.
        if (x > 0 && x + keyW > width) {
            x = 0;
            y += keyH + spacing;
        }
        if (apply)
            button->setGeometry(x, y, keyW, keyH);
        x += keyW + spacing;
    }
    return y + keyH;
}

} // namespace qv
