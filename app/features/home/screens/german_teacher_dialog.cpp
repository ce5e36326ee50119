/*
 * Builds a modal dialog of fixed text with one card for each entry of a constant table; a card
 * shows a portrait from the network and a button that opens a profile in the browser. The
 * constructor does the whole layout once: a header that stays in place, then a scroll area with
 * the first paragraph, the cards and the remaining paragraphs. Both addresses of a card are joined
 * from a configured base and the entry's page key. The dialog holds no data of its own afterwards:
 * a name button passes its address to openProfile, and the close button rejects the dialog.
 */
#include "features/home/screens/german_teacher_dialog.h"
#include "core/ui/plain_text.h"
#include "shared/widgets/home_parts.h"

#include "core/config.h"
#include "core/platform/open_in_browser.h"
#include "core/platform/platform.h"
#include "core/platform/url_launcher.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "core/ui/dialog_barrier.h"
#include "core/ui/snack_bar.h"
#include "features/home/screens/network_picture.h"
#include "core/ui/zoomed_length.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

// The recommended teachers: placeholder people of our own. Each one's page on the marketplace and
// portrait are named by `page` under the configured addresses.
struct Teacher {
    // Goes into both addresses without escaping: "anna-m" ends the profile address as "/anna-m"
    // and the portrait address as "/anna-m.jpg". It is read as Latin-1, so keep it to plain ASCII.
    const char* page;
    // UTF-8 and shown as it stands, so it must be decoded with fromUtf8; Latin-1 would garble the
    // Chinese characters.
    const char* name;
};

// The cards share one row in this order. Three portraits of 160 would take 480 of the dialog's 500
// before any margins, and sideways scrolling is off, so a longer table needs another layout.
const Teacher kTeachers[] = {
    {"anna-m", "Anna M.老师"},
    {"jonas-k", "Jonas K.老师"},
};

// Order matters: the first paragraph stands above the cards and the others below. Two of them
// describe the teachers by name, so they must change together with kTeachers.
const char* const kParagraphs[] = {
    "本站主要致力于学习算法的研究与开发，本身不提供外教课程。经过认真的调研，我们为您推荐外教平台上价格合理、经验丰富的德语老师。",
    "Anna M.老师来自德国北部，持有对外德语教学资格证书，教授德语已有八年。她的发音标准清晰，会说德语、英语和一点中文，善于用耐心的讲解和大量的口语练习帮助学生建立自信。",
    "Jonas K.老师来自德国南部，教授德语已有五年，此前曾在语言学校担任口语课老师。他喜欢文学、徒步和烹饪，会说德语、英语和西班牙语，特别适合想提高日常会话和备考口语的同学。",
    "建议您预约任何一位老师的课程后，先给老师发消息说明自己想重点练习的内容，并在课前商定需要准备的材料。",
    "您与老师之间的一切往来均由外教平台负责处理，本站运营方不从中收取任何费用，也不对由此产生的纠纷或法律后果承担任何责任。",
};

QUrl profileAddress(const Teacher& teacher)
{
    return QUrl(config().teachers.profilePages + QLatin1Char('/') + QLatin1String(teacher.page));
}

QUrl portraitAddress(const Teacher& teacher)
{
    return QUrl(config().teachers.pictures + QLatin1Char('/') + QLatin1String(teacher.page) + QStringLiteral(".jpg"));
}

// A person outline in place of a portrait that could not be loaded.
void personIcon(QPainter& painter, const QRect& area)
{
    const int side = 48;
    // QRect::center() rounds down: in an area 160 wide starting at 0 the centre is 79, so the icon
    // starts at 55.
    const QRect icon(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
    painter.drawPixmap(icon, AppIcons::pixmap(AppIcon::person, QColor(AppColors::onSurfaceVariant), side, painter.device()->devicePixelRatioF()));
}

QLabel* paragraph(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // Line height can be set only through rich text, so the text must be escaped first or a "<" or
    // "&" in it would be read as markup.
    label->setText(QStringLiteral("<p style=\"line-height:160%;\">%1</p>").arg(text.toHtmlEscaped()));
    return label;
}

} // namespace

GermanTeacherDialog::GermanTeacherDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("germanTeacherDialog"));
    setWindowTitle(QStringLiteral("跟德国外教学德语"));
    setModal(true);
    closeOnPressBeside(this);
    setMaximumWidth(500);
    resize(500, 640);
    auto* outer = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("跟德国外教学德语"), this);
    setTextStyle(title, TextStyle::title);
    header->addWidget(title, 1);
    auto* close = new QPushButton(this);
    close->setObjectName(QStringLiteral("germanTeacherClose"));
    close->setIcon(AppIcons::icon(AppIcon::close, QColor::fromRgb(AppColors::onSurfaceVariant)));
    setPlainToolTip(close, QStringLiteral("关闭"));
    close->setAccessibleName(QStringLiteral("关闭"));
    setButtonStyle(close, ButtonStyle::text);
    // Push buttons in a dialog are auto-default, so without this the Enter key could trigger one
    // of them.
    close->setAutoDefault(false);
    header->addWidget(close);
    outer->addLayout(header);
    outer->addWidget(homeParts::divider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* column = new QVBoxLayout(content);
    column->addWidget(paragraph(content, QString::fromUtf8(kParagraphs[0])));
    column->addWidget(homeParts::divider(content));
    auto* cards = new QHBoxLayout;
    for (const Teacher& teacher : kTeachers) {
        auto* card = new QWidget(content);
        card->setObjectName(QStringLiteral("germanTeacherCard"));
        setSurface(card, Surface::card);
        auto* cardColumn = new QVBoxLayout(card);
        auto* portrait = new NetworkPicture(portraitAddress(teacher), NetworkPicture::Fit::cover, personIcon, card);
        portrait->setObjectName(QStringLiteral("germanTeacherPortrait"));
        followZoom(portrait, [portrait] { portrait->setFixedSize(zoomed(QSize(160, 160))); });
        cardColumn->addWidget(portrait, 0, Qt::AlignHCenter);
        auto* name = new QPushButton(QString::fromUtf8(teacher.name), card);
        name->setObjectName(QStringLiteral("germanTeacherName"));
        setButtonStyle(name, ButtonStyle::text);
        name->setAutoDefault(false);
        const QUrl profile = profileAddress(teacher);
        // The address is captured by value because the click comes long after this pass of the
        // loop has ended.
        connect(name, &QPushButton::clicked, this, [this, profile] { openProfile(profile); });
        cardColumn->addWidget(name);
        cards->addWidget(card, 1);
    }
    column->addLayout(cards);
    column->addWidget(homeParts::divider(content));
    // Starts at 1 because paragraph 0 already stands above the cards.
    for (int i = 1; i < int(std::size(kParagraphs)); ++i)
        column->addWidget(paragraph(content, QString::fromUtf8(kParagraphs[i])));
    column->addStretch(1);
    outer->addWidget(scroll, 1);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void GermanTeacherDialog::openProfile(const QUrl& address)
{
    openInBrowser(address, this, [this] {
        // Keeps the message off a dialog that is already closed when the failure is reported.
        if (isVisible())
            showSnackBar(this, QStringLiteral("无法打开链接，请稍后重试。"));
    });
}

QCoro::Task<void> showGermanTeacherDialog(QPointer<QWidget> page)
{
    co_await awaitDialog(page, std::make_unique<GermanTeacherDialog>());
}

} // namespace qv
