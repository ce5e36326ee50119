/*
 * Builds the two widgets for steering a review by card type: a page whose buttons re-emit their
 * clicks as signals, and a dialog that writes the picked type into an optional shared with its
 * opener. Neither changes review state itself, so the owner has to connect the signals, or read
 * the optional once the dialog is accepted.
 */
#include "features/study/reviews/screens/review_type_pages.h"

#include "core/theme/app_theme.h"
#include "core/ui/plain_scroll_area.h"
#include "features/study/page/controllers/study_dispatch.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

ReviewTypeCompletePage::ReviewTypeCompletePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewTypeComplete"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // vertically centred.
    layout->addStretch(1);
    auto* text = new QLabel(QStringLiteral("当前类别暂时没有需要复习的卡片。"), this);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    setTextStyle(text, TextStyle::subtitle);
    layout->addWidget(text);
    auto* choose = new QPushButton(QStringLiteral("选择其他卡片类型"), this);
    choose->setObjectName(QStringLiteral("chooseReviewType"));
    setButtonStyle(choose, ButtonStyle::filled);
    connect(choose, &QPushButton::clicked, this, &ReviewTypeCompletePage::chooseRequested);
    layout->addWidget(choose, 0, Qt::AlignHCenter);
    auto* automatic = new QPushButton(QStringLiteral("恢复自动学习"), this);
    automatic->setObjectName(QStringLiteral("automaticReview"));
    setButtonStyle(automatic, ButtonStyle::text);
    connect(automatic, &QPushButton::clicked, this, &ReviewTypeCompletePage::automaticRequested);
    layout->addWidget(automatic, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

// Sharing the optional lets the opener read the answer after the dialog object is gone. `choice`
// must not be null, as a click dereferences it. Dismissing the dialog leaves the value as it was
// passed in.
ReviewTypePicker::ReviewTypePicker(std::shared_ptr<std::optional<QString>> choice, QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(choice))
{
    setObjectName(QStringLiteral("reviewTypePicker"));
    setWindowTitle(QStringLiteral("选择其他卡片类型"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("选择其他卡片类型"), this);
    setTextStyle(title, TextStyle::title);
    layout->addWidget(title);
    auto* list = new QWidget;
    auto* options = new QVBoxLayout(list);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(2);
    for (const ReviewTypeOption& option : reviewTypeOptions()) {
        auto* button = new QPushButton(option.label, list);
        button->setObjectName(QStringLiteral("reviewType_") + option.cardType);
        setButtonStyle(button, ButtonStyle::text);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        // Captured by value because the lambda runs long after the loop's `option` reference has
        // ended.
        const QString cardType = option.cardType;
        connect(button, &QPushButton::clicked, this, [this, cardType] {
            *m_choice = cardType;
            // Comes after the write, so code reacting to the accepted dialog already finds the
            // type.
            accept();
        });
        options->addWidget(button);
    }
    QScrollArea* scroll = plainScrollArea(this, list);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll, 1);
    resize(460, 560);
}

} // namespace qv
