#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qv {

// The on-screen keys of the special characters of a course language. The keys never take the
// focus, so the answer field keeps its focus and caret while the learner taps them.
class CharacterKeyboard : public QWidget {
    Q_OBJECT
public:
    CharacterKeyboard(const QString& language, bool wide, QWidget* parent = nullptr);

    void setKeysEnabled(bool enabled);
    void setColours(const QColor& text, const QColor& border);
    QList<QToolButton*> keys() const { return m_keys; }
    const QString& language() const { return m_language; }
    bool wide() const { return m_wide; }
    // Keys per line that the row of `keyCount` keys is sized for.
    static int keysPerLine(const QString& language, bool wide, int keyCount);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void keyPressed(const QString& key);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int width);
    int keyHeight() const;

    QString m_language;
    bool m_wide;
    QList<QList<QToolButton*>> m_rows;
    QList<QToolButton*> m_keys;
};

// Applies a key to a field at its caret; returns whether the text changed. The field gets the
// focus when it does not have it.
bool insertCharacter(QLineEdit* field, const QString& key);
bool insertCharacter(QPlainTextEdit* field, const QString& key);

} // namespace qv
