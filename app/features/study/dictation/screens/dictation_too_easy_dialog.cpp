/*
 * Asks for confirmation and reports the outcome through a Choice shared with the caller. Only the
 * confirm button writes to it, so cancelling or closing the dialog leaves both flags as they were.
 * The caller can therefore read the result after the dialog is gone.
 */
#include "features/study/dictation/screens/dictation_too_easy_dialog.h"

#include "core/theme/app_theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

// `choice` must not be null, since the confirm handler dereferences it without a test.
DictationTooEasyDialog::DictationTooEasyDialog(std::shared_ptr<Choice> choice, QWidget* parent)
    : QDialog(parent)
    , m_choice(std::move(choice))
{
    setWindowTitle(QStringLiteral("确认不再复习？"));
    setObjectName(QStringLiteral("dictationTooEasyDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("确认不再复习？"), this);
    setTextStyle(title, TextStyle::title);
    auto* body = new QLabel(QStringLiteral("只有在已经熟练掌握这个句子时，才建议选择此操作。确定不再复习这个句子吗？"), this);
    body->setWordWrap(true);
    auto* dontAsk = new QCheckBox(QStringLiteral("以后不再显示此确认提示"), this);
    dontAsk->setObjectName(QStringLiteral("dontAskAgain"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    setButtonStyle(cancel, ButtonStyle::text);
    auto* confirm = new QPushButton(QStringLiteral("确认不再复习"), this);
    // The choice cannot be undone: only a press of the button confirms, never Enter.
    confirm->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addWidget(title);
    layout->addWidget(body);
    layout->addWidget(dontAsk);
    layout->addLayout(buttons);
    setMinimumWidth(AppTheme::em(this, 26));

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, [this, dontAsk] {
        // Written before accept(), whose signals may run code that reads the choice. The tick is
        // read only here, so ticking the box and then cancelling stores nothing.
        m_choice->confirmed = true;
        m_choice->dontAskAgain = dontAsk->isChecked();
        accept();
    });
}

} // namespace qv
