/*
 * Lays out the profile's landing page: heading, avatar, name, e-mail, entries to other pages and a
 * sign-out row with a message below. The constructor builds the widgets once; after that showState
 * fills in whatever depends on the session, on each change of the auth provider. applyMeasures
 * adapts margins and two gaps to the width, at construction and on each resize. The entries create
 * their page on the click and pass it to open, which hands it to the router. Sign-out only starts
 * the logout, and its result returns through the same auth state.
 */
#include "features/profile/screens/profile_landing.h"

#include "core/async.h"
#include "core/providers/providers.h"
#include "core/routing/router.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/plain_scroll_area.h"
#include "features/auth/providers/auth_provider.h"
#include "features/profile/screens/learning_records_screen.h"
#include "features/profile/screens/list_row.h"
#include "features/profile/screens/payment_records_screen.h"
#include "features/profile/screens/profile_avatar.h"
#include "features/profile/screens/settings_screen.h"
#include "shared/widgets/app_background.h"
#include "core/ui/zoomed_length.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kMaxWidth = 800;
constexpr int kAvatarSide = 80;

QFrame* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("profileDivider"));
    line->setFixedHeight(1);
    // The line is drawn as a background, with the frame's border off, so its fixed height of 1 is
    // filled with the colour.
    line->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(QColor(AppColors::outlineVariant).name()));
    return line;
}

} // namespace

ProfileLanding::ProfileLanding(ProviderContainer& container, QWidget* parent)
    : QWidget(parent)
    , m_container(container)
{
    setObjectName(QStringLiteral("profileLanding"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    m_outer = new QVBoxLayout(content);
    m_outer->setSpacing(0);
    // Centred vertically while shorter than the visible height.
    m_outer->addStretch(1);
    m_columnWidget = new QWidget(content);
    m_columnWidget->setObjectName(QStringLiteral("profileColumn"));
    m_columnWidget->setMaximumWidth(kMaxWidth);
    // At most 800 wide, centred in what is left.
    auto* centre = new QHBoxLayout;
    centre->addStretch(0);
    // The column takes the width up to 800; what is left is shared by the spacers on both sides.
    centre->addWidget(m_columnWidget, 1);
    centre->addStretch(0);
    m_outer->addLayout(centre);
    m_outer->addStretch(1);
    root->addWidget(new AppBackground(plainScrollArea(nullptr, content), this));

    m_column = new QVBoxLayout(m_columnWidget);
    m_column->setSpacing(0);
    m_column->addSpacing(20);
    auto* heading = new QLabel(QStringLiteral("我的"), m_columnWidget);
    heading->setObjectName(QStringLiteral("profileHeading"));
    heading->setAlignment(Qt::AlignCenter);
    setTextStyle(heading, TextStyle::title);
    heading->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_column->addWidget(heading);
    m_column->addSpacing(0); // the gap to the avatar: set by applyMeasures

    // The box keeps its own size, so the lines below don't move while showState swaps the avatar
    // inside it.
    m_avatarBox = new QWidget(m_columnWidget);
    m_avatarBox->setObjectName(QStringLiteral("avatarBox"));
    followZoom(m_avatarBox, [box = m_avatarBox] { box->setFixedSize(zoomed(QSize(kAvatarSide, kAvatarSide))); });
    auto* avatarLayout = new QVBoxLayout(m_avatarBox);
    avatarLayout->setContentsMargins(0, 0, 0, 0);
    m_column->addWidget(m_avatarBox, 0, Qt::AlignHCenter);
    m_column->addSpacing(12);

    m_name = new QLabel(m_columnWidget);
    m_name->setObjectName(QStringLiteral("profileName"));
    m_name->setAlignment(Qt::AlignCenter);
    // Name and e-mail come from the account, so markup in them is shown as typed.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(true);
    setTextStyle(m_name, TextStyle::subtitle);
    m_name->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_column->addWidget(m_name);
    m_column->addSpacing(8);
    m_email = new QLabel(m_columnWidget);
    m_email->setObjectName(QStringLiteral("profileEmail"));
    m_email->setAlignment(Qt::AlignCenter);
    m_email->setTextFormat(Qt::PlainText);
    setTextStyle(m_email, TextStyle::body);
    m_email->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::onSurfaceVariant).name()));
    // An empty line keeps its height.
    m_email->setMinimumHeight(m_email->fontMetrics().height());
    m_column->addWidget(m_email);
    m_column->addSpacing(0); // the gap to the first divider: set by applyMeasures

    const QColor primary(AppColors::primary);
    // Rows appear in the order of these calls, since entry appends to the end of the column.
    ListRow* learning = entry(QStringLiteral("学习记录"), QStringLiteral("learningRecordsEntry"));
    learning->setLeadingIcon(AppIcon::barChart, primary);
    // A new page is made on each click, so nothing of an earlier visit is kept here.
    connect(learning, &QPushButton::clicked, this, [this] { open(std::make_unique<LearningRecordsScreen>()); });
    ListRow* payments = entry(QStringLiteral("支付记录"), QStringLiteral("paymentRecordsEntry"));
    payments->setLeadingIcon(AppIcon::wallet, primary);
    connect(payments, &QPushButton::clicked, this, [this] { open(std::make_unique<PaymentRecordsScreen>()); });
    ListRow* settings = entry(QStringLiteral("设置"), QStringLiteral("settingsEntry"));
    settings->setLeadingIcon(AppIcon::settings, primary);
    connect(settings, &QPushButton::clicked, this, [this] { open(std::make_unique<SettingsScreen>()); });
    m_logout = entry(QStringLiteral("退出登录"), QStringLiteral("logoutButton"));
    m_logout->setLeadingIcon(AppIcon::logout, QColor(AppColors::error));
    m_logout->setTitleColor(QColor(AppColors::error));
    // Unlike the rows above, this one opens no page; m_logout is kept because showState enables
    // and disables it.
    connect(m_logout, &QPushButton::clicked, this, &ProfileLanding::signOut);

    m_message = new QLabel(m_columnWidget);
    m_message->setObjectName(QStringLiteral("profileMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setContentsMargins(12, 12, 12, 12);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(AppColors::error).name()));
    m_column->addWidget(m_message);
    m_column->addSpacing(8);

    // showState reads the state from the container, so the notifier passed in isn't needed, and
    // the direct call below takes the same path.
    m_container.listen<AuthNotifier>(authProvider, this, [this](AuthNotifier&) { showState(); });
    // Both calls need the finished column: applyMeasures looks up spacers by their neighbours, and
    // showState writes to the logout row and the message.
    applyMeasures();
    showState();
}

ListRow* ProfileLanding::entry(const QString& title, const QString& objectName, bool divided)
{
    QFrame* line = divided ? divider(m_columnWidget) : nullptr;
    if (line)
        m_column->addWidget(line);
    auto* row = new ListRow(title, m_columnWidget);
    row->setObjectName(objectName);
    row->setTrailingIcon(AppIcon::chevronRight, QColor(AppColors::onSurfaceVariant));
    // Keeps the line above reachable from its row; the property holds a null pointer when the row
    // has none.
    row->setProperty("divider", QVariant::fromValue<QWidget*>(line));
    m_column->addWidget(row);
    return row;
}

void ProfileLanding::showState()
{
    const AuthState& state = m_container.read(authProvider)->state();
    const std::optional<User>& user = state.user();
    m_name->setText(user ? user->displayName() : QStringLiteral("我的账户"));
    m_email->setText(user ? user->email() : QString());
    // While the auth state is loading the row can't be clicked, so a second sign-out can't start
    // from here; ListRow dims its title meanwhile.
    m_logout->setEnabled(state.status() != AuthStatus::loading);
    m_message->setText(state.message().value_or(QString()));
    m_message->setVisible(state.message().has_value());

    // Another user gets an avatar of their own, which loads their picture anew.
    const std::optional<QString> key = user ? std::optional<QString>(user->id()) : std::nullopt;
    // m_avatarMade tells "nothing made yet" from "made for nobody". On a first run without a user
    // both keys are empty and equal, yet the avatar still has to be made; the next such run
    // returns here. A change in name or message alone keeps the avatar.
    if (m_avatarMade && key == m_avatarKey)
        return;
    m_avatarMade = true;
    m_avatarKey = key;
    // Deleting the old avatar also removes it from the box's layout. A load it still has running
    // finds its widget gone and drops the reply.
    delete m_avatar;
    m_avatar = new ProfileAvatar(m_avatarBox);
    m_avatar->setProperty("userId", key.value_or(QString()));
    m_avatarBox->layout()->addWidget(m_avatar);
    m_avatar->show();
}

void ProfileLanding::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The width during construction isn't the final one, so the measures are checked again here.
    applyMeasures();
}

void ProfileLanding::applyMeasures()
{
    const bool wide = width() >= wideWidth;
    // A negative m_headingGap marks measures that were never set, which lets the first call
    // through even if m_wide already matches. Later calls do nothing until the width crosses
    // wideWidth.
    if (wide == m_wide && m_headingGap >= 0)
        return;
    m_wide = wide;
    // Applied to the outer layout and again at the sides of the column, so a wide page has 20 + 20
    // on each side and a narrow one 12 + 12.
    const int margin = wide ? 20 : 12;
    m_outer->setContentsMargins(margin, margin, margin, margin);
    m_column->setContentsMargins(margin, 0, margin, 0);
    m_headingGap = wide ? 36 : 24;
    m_emailGap = wide ? 40 : 28;
    // The spacer items after the heading and after the e-mail.
    if (QSpacerItem* gap = m_column->itemAt(m_column->indexOf(m_avatarBox) - 1)->spacerItem())
        gap->changeSize(0, m_headingGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // The spacer is found by its place next to the e-mail. A widget put between them would make
    // spacerItem() null, and the gap would no longer be set; the same goes for the one before the
    // avatar.
    if (QSpacerItem* gap = m_column->itemAt(m_column->indexOf(m_email) + 1)->spacerItem())
        gap->changeSize(0, m_emailGap, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // changeSize doesn't tell the layout, which would otherwise go on using its cached sizes.
    m_column->invalidate();
}

void ProfileLanding::open(std::unique_ptr<QWidget> page)
{
    Router* router = Router::of(this);
    // Without a router the page is never shown, and the unique_ptr destroys it on return.
    if (!router) {
        qDebug() << "qv: the profile's pages need a router";
        return;
    }
    router->push(std::move(page), this);
}

void ProfileLanding::signOut()
{
    // The outcome comes back through the session state: the router leaves for "/login", or the
    // page shows the failure's message.
    fireAndForget(m_container.read(authProvider)->logout(), "sign-out");
}

} // namespace qv
