#pragma once

#include "features/listening/models/original_text.h"

#include <QColor>
#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QVariantAnimation;

namespace qv {

class SentenceBlock;

// The timed original text over the whole player: the item's sentences in reading order with the
// one being heard highlighted and centred, each translation under its sentence while the chip is
// on. A double tap on a timed sentence asks for it to be played. The player puts its seek row
// and play controls into `controls()`.
class OriginalTextPanel : public QWidget {
    Q_OBJECT
public:
    explicit OriginalTextPanel(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setMessage(const QString& message);
    // New sentences (blocks are rebuilt); the highlight is cleared.
    void setParagraphs(const OriginalParagraphs& paragraphs);
    void setShowTranslation(bool on);
    // Highlights a sentence (-1 for none) and, after the frame, centres it over 200 ms while it is
    // still the highlighted one.
    void setHighlighted(int number);
    void setColor(const QColor& color);
    void setOpenPageEnabled(bool enabled);

    int highlighted() const { return m_highlighted; }
    QVBoxLayout* controls() const { return m_controls; }
    // The block of a sentence, by its reading-order number (for tests).
    QWidget* block(int number) const;

Q_SIGNALS:
    void closeRequested();
    void openPageRequested();
    void translationToggled(bool on);
    void sentenceActivated(int number);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildBlocks();
    void centre(int number);
    void updateSpacers();

    QColor m_color;
    OriginalParagraphs m_paragraphs;
    QList<SentenceBlock*> m_blocks;
    int m_highlighted = -1;
    bool m_showTranslation = true;
    QLabel* m_title = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_translationChip = nullptr;
    QPushButton* m_openPage = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_sentences = nullptr;
    QWidget* m_topSpace = nullptr;
    QWidget* m_bottomSpace = nullptr;
    QVBoxLayout* m_controls = nullptr;
    QVariantAnimation* m_scrollAnimation = nullptr;
};

} // namespace qv
