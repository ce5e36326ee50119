#pragma once

#include <QWidget>

class QBoxLayout;
class QSpacerItem;
class QVBoxLayout;

namespace qv {

class ListeningFeatureCard;

// The page of the listening branch: the two listening features as large cards, the radio and the
// playlist player, each pushed as a plain page onto the branch's navigator. Holds no state and
// loads nothing; the cards stand side by side on wide and medium widths, one above the other on
// narrow ones.
class ListeningLanding : public QWidget {
    Q_OBJECT
public:
    explicit ListeningLanding(QWidget* parent = nullptr);

    // How the cards stand for a column `width` units wide.
    enum class Arrangement { wide, medium, narrow };
    static Arrangement arrangementFor(double width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    // One unit of the layout in pixels at the page's text size.
    double unit() const;

    QWidget* m_column = nullptr;
    QVBoxLayout* m_content = nullptr;
    QSpacerItem* m_topStretch = nullptr;
    QSpacerItem* m_aboveHeadline = nullptr;
    QSpacerItem* m_belowHeadline = nullptr;
    QSpacerItem* m_bottomStretch = nullptr;
    QWidget* m_cardsFrame = nullptr;
    QBoxLayout* m_cards = nullptr;
    ListeningFeatureCard* m_radio = nullptr;
    ListeningFeatureCard* m_player = nullptr;
};

} // namespace qv
