/*
 * Shows the learner's settings as grouped rows and sends each change to the service on its own.
 * load() fills m_settings, render() copies it into the rows, and a row's handler passes a one-key
 * change to save(), whose reply replaces m_settings. The operations share m_busy: they refuse to
 * start while it is set, and setBusy() renders again so that the rows are disabled meanwhile. A
 * PageGuard taken before the first wait decides whether a result may still touch the page, and
 * pageShown() decides whether the busy state is lifted.
 */
#include "features/profile/screens/settings_screen.h"

#include "core/async.h"
#include "core/errors.h"
#include "core/network/ai_consent.h"
#include "core/network/request_error.h"
#include "core/platform/platform.h"
#include "core/routing/navigator.h"
#include "core/routing/page_guard.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "core/storage/study_keyboard_settings.h"
#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"
#include "core/ui/ai_consent_dialog.h"
#include "core/ui/await_dialog.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/plain_scroll_area.h"
#include "core/ui/snack_bar.h"
#include "features/auth/providers/auth_provider.h"
#include "features/profile/models/account_deletion.h"
#include "features/profile/models/settings_values.h"
#include "features/profile/providers/avatar_updates.h"
#include "features/profile/screens/account_deletion_dialog.h"
#include "features/profile/screens/avatar_preview_dialog.h"
#include "features/profile/screens/circle_avatar.h"
#include "features/profile/screens/list_row.h"
#include "features/profile/screens/profile_page_frame.h"
#include "features/profile/screens/settings_text_dialog.h"
#include "features/profile/screens/start_time_dialog.h"
#include "features/profile/screens/toggle_switch.h"
#include "features/profile/services/avatar_service.h"
#include "features/profile/services/settings_service.h"
#include "shared/widgets/app_background.h"
#include "core/ui/zoomed_length.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

const QString kSavedText = QStringLiteral("设置已保存");
const QString kSaveFailedText = QStringLiteral("保存失败，请检查输入后重试");
const QString kConsentFailedText = QStringLiteral("暂时无法确认 AI 授权，请稍后重试。");
const QString kDeletionFailedText = QStringLiteral("暂时无法确认注销申请，请稍后重新打开注销页面查看申请状态。");
const QString kDeletionHttpsText = QStringLiteral("请通过安全的 HTTPS 连接提交注销申请。");
constexpr int kMaxWidth = 800;

// The page still exists and stays on its navigator, whatever became of the session.
bool pageShown(const QPointer<QWidget>& page)
{
    // Climbs from the page to its window: a removed ancestor answers false, and the window answers
    // by whether it is hidden. A destroyed page has made the QPointer null, so the loop is skipped
    // and the last line gives false.
    for (const QWidget* w = page; w; w = w->parentWidget()) {
        if (Navigator::isRemoved(w))
            return false;
        if (w->isWindow())
            return !w->isHidden();
    }
    return !page.isNull();
}

// The colour's alpha is dropped: 0xFFF44336 becomes "color: #f44336;".
QString colourSheet(QRgb colour)
{
    return QStringLiteral("color: %1;").arg(QColor(colour).name());
}

// The dialog comes back without buttons and owned by the caller, who adds the buttons and then
// hands it to awaitDialog().
std::unique_ptr<ProfileDialog> notice(const QString& title, const QString& text)
{
    auto dialog = std::make_unique<ProfileDialog>(title);
    auto* body = new QLabel(text, dialog.get());
    body->setObjectName(QStringLiteral("dialogText"));
    // Plain text keeps Qt from reading markup into the text, part of which can come from a service
    // reply, such as the due date of a deletion.
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    setTextStyle(body, TextStyle::body);
    dialog->content()->addWidget(body);
    dialog->setMaximumWidth(AppTheme::em(dialog.get(), 32));
    return dialog;
}

// What the avatar change shows for its failure.
QString avatarFailureText(const std::exception_ptr& error)
{
    // A message sent by the service wins over the texts chosen below by the type of the error.
    if (const std::optional<QString> message = SettingsService::serviceMessage(error))
        return *message;
    // Rethrowing is the way to get at the type behind an exception_ptr. The clauses are tried in
    // order, and the empty last one lets every other type fall through to describeError().
    try {
        std::rethrow_exception(error);
    } catch (const RequestError&) {
        return QStringLiteral("上传失败，请稍后重试");
    } catch (const AppError& e) {
        return e.text();
    } catch (...) {
    }
    return describeError(error);
}

} // namespace

SettingsScreen::SettingsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsScreen"));
    const ProfilePageFrame frame = buildProfilePage(this, QStringLiteral("设置"));
    m_refresh = frame.refresh;
    connect(m_refresh, &QToolButton::clicked, this, [this] { run(load(), "settings load"); });
    QWidget* page = frame.content;
    QVBoxLayout* column = frame.column;

    m_body = new QStackedWidget(page);
    m_failure = new QPushButton(m_body);
    m_failure->setObjectName(QStringLiteral("loadFailedButton"));
    setButtonStyle(m_failure, ButtonStyle::text);
    m_failure->setAutoDefault(false);
    connect(m_failure, &QPushButton::clicked, this, [this] { run(load(), "settings load"); });
    auto* failurePage = new QWidget(m_body);
    auto* failureLayout = new QVBoxLayout(failurePage);
    failureLayout->addStretch(1);
    failureLayout->addWidget(m_failure, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    m_failure->setParent(failurePage);
    auto* spinnerPage = new QWidget(m_body);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new CircularProgressIndicator(spinnerPage), 0, Qt::AlignCenter);
    m_list = plainScrollArea(m_body);
    m_list->setObjectName(QStringLiteral("settingsList"));
    // The order of these pages matters: render() selects the failure page as index 0 and the
    // spinner as index 1.
    m_body->addWidget(failurePage);
    m_body->addWidget(spinnerPage);
    m_body->addWidget(m_list);
    column->addWidget(m_body, 1);
    // Without settings this only picks the failure or spinner page; the rows are not built yet.
    render();
}

void SettingsScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Started once the page is shown, so that its guard has a shown page to follow.
    if (m_started)
        return;
    // Qt sends a show event each time the page is shown again, and the flag keeps the automatic
    // load to the first. Later loads come from the refresh and retry buttons.
    m_started = true;
    run(load(), "settings load");
}

void SettingsScreen::run(QCoro::Task<void> task, const char* what)
{
    fireAndForget(std::move(task), what);
}

// ---- building the list -------------------------------------------------------------------------

void SettingsScreen::buildList()
{
    // Runs once, from the first render() that has settings. Later renders only update the rows
    // made here, so a row that is to follow the settings must be kept in a member or in m_fields
    // or m_switches.
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(AppTheme::em(content, 1.0), AppTheme::em(content, 1.0), AppTheme::em(content, 1.0),
                               AppTheme::em(content, 1.0));
    auto* holder = new QWidget(content);
    // Up to this width the holder takes all the space, having the only stretch factor. Beyond it
    // the two side stretches share the rest and centre the column: with 1000 pixels between the
    // margins, each side gets 100.
    holder->setMaximumWidth(kMaxWidth);
    centre->addStretch(0);
    centre->addWidget(holder, 1);
    centre->addStretch(0);
    m_groups = new QVBoxLayout(holder);
    m_groups->setContentsMargins(0, 0, 0, 0);
    m_groups->setSpacing(AppTheme::em(holder, 1.0));

    m_avatarRow = new ListRow(QStringLiteral("头像"), holder);
    m_avatarRow->setObjectName(QStringLiteral("avatarRow"));
    m_avatarRow->setSubtitle(QStringLiteral("点击更换头像"));
    m_avatar = new CircleAvatar(CircleAvatar::Placeholder::none);
    m_avatar->setObjectName(QStringLiteral("settingsAvatar"));
    followZoom(m_avatar, [avatar = m_avatar] { avatar->setFixedSize(zoomed(QSize(42, 42))); });
    m_avatarRow->setLeadingWidget(m_avatar);
    m_avatarRow->setTrailingIcon(AppIcon::edit, QColor(AppColors::onSurfaceVariant));
    connect(m_avatarRow, &QPushButton::clicked, this, [this] { run(changeAvatar(), "avatar change"); });

    m_emailRow = plainRow(QStringLiteral("邮箱"), QStringLiteral("emailRow"));
    m_referralRow = plainRow(QStringLiteral("推荐人邮箱"), QStringLiteral("referralRow"));
    m_referredRow = plainRow(QStringLiteral("您推荐注册的用户"), QStringLiteral("referredRow"));

    // field() and toggle() do more than make a row: they also enter it in m_fields or m_switches,
    // which is how render() reaches it. The other rows that change are reached through members of
    // their own.
    m_groups->addWidget(group(QStringLiteral("个人资料"),
                              {m_avatarRow, m_emailRow, field("lastName", QStringLiteral("姓（对其他用户不可见）")),
                               field("firstName", QStringLiteral("名（对其他用户不可见）")),
                               field("nickName", QStringLiteral("昵称")), m_referralRow, m_referredRow}));
    m_groups->addWidget(group(QStringLiteral("记忆卡片"),
                              {toggle("showExampleAtTheEnd", QStringLiteral("例句显示在页面下方")),
                               toggle("showNotesAtTheEnd", QStringLiteral("笔记显示在页面下方")),
                               toggle("showKeyboard", QStringLiteral("显示虚拟键盘")),
                               toggle("hideAnswerFeedBack", QStringLiteral("不高亮错误的地方")),
                               toggle("dontAskSkipAgain", QStringLiteral("跳过卡片时不提示")),
                               toggle("dontAskSkipAgain42", QStringLiteral("推迟42天时不提示")),
                               toggle("showKeyboardAtTheEnd", QStringLiteral("虚拟键盘显示在页面下方"))}));
    // The label speaks of showing the prompt while the key stores that it is not wanted, so the
    // switch is inverted: a stored true shows as off.
    m_groups->addWidget(group(QStringLiteral("句子听写"),
                              {toggle("dontAskSkipSentenceAgain", QStringLiteral("跳过句子前显示确认提示"), true)}));
    m_groups->addWidget(group(QStringLiteral("学习偏好"),
                              {toggle("isInChina", QStringLiteral("位于中国大陆地区")),
                               note(QStringLiteral("中国大陆地区以外的用户请选择否，以增加记忆卡片的加载速度。")),
                               toggle("defaultShadowing", QStringLiteral("默认打开跟读模式")),
                               toggle("autoPlay", QStringLiteral("自动播放视频或音频"))}));
    // The language is a fixed text that render() does not touch, so the row needs no member.
    ListRow* language = plainRow(QStringLiteral("系统语言"), QStringLiteral("languageRow"));
    language->setSubtitle(QStringLiteral("中文"));
    m_groups->addWidget(group(QStringLiteral("学习计划与系统"),
                              {time(), field("minimalStudyTime", QStringLiteral("每日计划学习时长（分钟）")),
                               toggle("receiveNotificationEmail", QStringLiteral("接收每日学习提醒邮件")),
                               note(QStringLiteral("开启邮件提醒后，每天在北京时间的计划开始时刻前15分钟发送邮件。")),
                               language, timeZoneRow()}));

    m_consentRow = new ListRow(QStringLiteral("AI 服务使用授权"), holder);
    m_consentRow->setObjectName(QStringLiteral("aiConsentRow"));
    m_consentRow->setSubtitle(QStringLiteral("查看或撤回授权"));
    m_consentRow->setTrailingIcon(AppIcon::chevronRight, QColor(AppColors::onSurfaceVariant));
    connect(m_consentRow, &QPushButton::clicked, this, [this] { run(manageAiConsent(), "AI consent"); });
    m_groups->addWidget(group(QStringLiteral("隐私与授权"), {m_consentRow}));

    m_deletionRow = new ListRow(QStringLiteral("注销账号"), holder);
    m_deletionRow->setObjectName(QStringLiteral("accountDeletionRow"));
    m_deletionRow->setSubtitle(QStringLiteral("提交永久注销申请"));
    m_deletionRow->setLeadingIcon(AppIcon::deleteForever, QColor(AppColors::error));
    m_deletionRow->setTitleColor(QColor(AppColors::error));
    connect(m_deletionRow, &QPushButton::clicked, this, [this] { run(requestAccountDeletion(), "account deletion"); });
    m_groups->addWidget(group(QStringLiteral("账号管理"), {m_deletionRow}));
    m_groups->addStretch(1);

    // The scroll area takes ownership of the content and, through it, of all the groups and rows.
    m_list->setWidget(content);
    // After setWidget, which turns it on.
    content->setAutoFillBackground(false);
}

QFrame* SettingsScreen::group(const QString& title, const QList<QWidget*>& rows)
{
    auto* card = new QFrame;
    setSurface(card, Surface::card);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(AppTheme::em(card, 0.4), AppTheme::em(card, 0.9), AppTheme::em(card, 0.4),
                               AppTheme::em(card, 0.5));
    layout->setSpacing(0);
    auto* heading = new QLabel(title, card);
    heading->setObjectName(QStringLiteral("groupTitle"));
    setTextStyle(heading, TextStyle::label);
    heading->setStyleSheet(colourSheet(AppColors::primary));
    heading->setContentsMargins(AppTheme::em(card, 0.8), 0, AppTheme::em(card, 0.8), AppTheme::em(card, 0.3));
    layout->addWidget(heading);
    for (QWidget* row : rows) {
        // Some rows arrive with the holder as parent and others with none. From here the card owns
        // them and they are destroyed with it, so the pointers kept in members and lists are valid
        // only as long as the card.
        row->setParent(card);
        layout->addWidget(row);
    }
    return card;
}

ListRow* SettingsScreen::plainRow(const QString& title, const QString& objectName)
{
    auto* row = new ListRow(title);
    row->setObjectName(objectName);
    // The row only displays a value; there is no handler behind a tap.
    row->setTappable(false);
    return row;
}

QLabel* SettingsScreen::note(const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("settingsNote"));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextStyle(label, TextStyle::caption);
    label->setContentsMargins(AppTheme::em(this, 1.15), 0, AppTheme::em(this, 1.15), AppTheme::em(this, 0.5));
    return label;
}

ListRow* SettingsScreen::toggle(const std::string& key, const QString& label, bool inverse)
{
    auto* row = new ListRow(label);
    row->setObjectName(QStringLiteral("switch_") + fromStd(key));
    auto* toggle = new ToggleSwitch;
    toggle->setObjectName(QStringLiteral("toggle_") + fromStd(key));
    row->setTrailingWidget(toggle);
    // A switch sends the opposite of the stored value (for the inverted switch too), and shows
    // the stored value until the service's map replaces it.
    const auto flip = [this, key] {
        // Checked at the click as well as through the disabled state, since the dereference below
        // needs settings to be present.
        if (m_busy || !m_settings)
            return;
        Json change = Json::object();
        // Only this key is sent: a stored true for showKeyboard sends {"showKeyboard": false}.
        // `inverse` plays no part here, because it changes only how the value is shown, and
        // flipping the stored value flips the shown one too.
        change[key] = !SettingsValues::isOn(*m_settings, key);
        run(save(std::move(change)), "settings save");
    };
    // The switch and the row around it share one handler, so a click on either has the same
    // effect.
    connect(toggle, &QAbstractButton::clicked, this, flip);
    connect(row, &QPushButton::clicked, this, flip);
    m_switches.append({key, row, toggle, inverse});
    return row;
}

ListRow* SettingsScreen::field(const std::string& key, const QString& label)
{
    auto* row = new ListRow(label);
    row->setObjectName(QStringLiteral("field_") + fromStd(key));
    row->setTrailingIcon(AppIcon::edit, QColor(AppColors::onSurfaceVariant));
    // Key and label are captured by copy because the parameters are references that may be gone by
    // the time of the click.
    connect(row, &QPushButton::clicked, this, [this, key, label] { run(editField(key, label), "settings edit"); });
    m_fields.append({key, row});
    return row;
}

ListRow* SettingsScreen::time()
{
    m_timeRow = new ListRow(QStringLiteral("每日开始学习时刻（北京时间）"));
    m_timeRow->setObjectName(QStringLiteral("startTimeRow"));
    m_timeRow->setTrailingIcon(AppIcon::edit, QColor(AppColors::onSurfaceVariant));
    connect(m_timeRow, &QPushButton::clicked, this, [this] { run(pickStartTime(), "start time"); });
    return m_timeRow;
}

QWidget* SettingsScreen::timeZoneRow()
{
    auto* row = plainRow(QStringLiteral("时区"), QStringLiteral("timeZoneRow"));
    m_timeZone = new QComboBox;
    m_timeZone->setObjectName(QStringLiteral("timeZoneList"));
    // The zone's id travels as item data, so the handler can send the id while the list shows the
    // label.
    for (const SettingsValues::TimeZoneOption& zone : SettingsValues::timeZones())
        m_timeZone->addItem(zone.label, zone.id);
    m_timeZone->setMinimumWidth(AppTheme::em(this, 16));
    row->setTrailingWidget(m_timeZone);
    // `activated` is emitted for the user's choice only. With currentIndexChanged, the
    // setCurrentIndex() in render() would itself trigger a save.
    connect(m_timeZone, &QComboBox::activated, this, [this](int index) {
        const QString id = m_timeZone->itemData(index).toString();
        // The list shows the stored zone until the service's map replaces it.
        render();
        if (m_busy || !m_settings || id.isEmpty())
            return;
        Json change = Json::object();
        change["timezone"] = toStd(id);
        run(save(std::move(change)), "settings save");
    });
    return row;
}

// ---- showing the state -------------------------------------------------------------------------

void SettingsScreen::setBusy(bool busy)
{
    // The flag is changed through here so that the rows and the refresh button follow it at once;
    // setting m_busy alone would leave them as they were.
    m_busy = busy;
    render();
}

void SettingsScreen::render()
{
    m_refresh->setEnabled(!m_busy);
    if (!m_settings) {
        m_failure->setText(QStringLiteral("加载失败，点击重试\n") + m_loadError);
        // Reached only while nothing has been loaded. Once there are settings, the list stays in
        // view during a reload, even if that reload fails.
        m_body->setCurrentIndex(m_loadFailed ? 0 : 1);
        return;
    }
    if (!m_groups)
        buildList();
    m_body->setCurrentWidget(m_list);
    // A row that loses the focus while disabled would hand it on down the list, and the list would
    // scroll after it: the list stays where the learner left it.
    QScrollBar* scroll = m_list->verticalScrollBar();
    const int position = scroll->value();
    // Runs when render() returns, thus after the last row has been changed, and puts back the
    // position read above.
    const QScopeGuard keepPosition([scroll, position] { scroll->setValue(position); });
    // Has to come before the setEnabled() calls below, while the focus is still on the row. It
    // applies only when busy, as that is when the rows are about to be disabled.
    if (QWidget* focus = QApplication::focusWidget(); focus && m_list->isAncestorOf(focus) && m_busy)
        m_list->setFocus(Qt::OtherFocusReason);
    const Json& settings = *m_settings;
    const bool enabled = !m_busy;

    const std::optional<QString> avatar = jsonOptionalString(settings, "avatar");
    m_avatar->setUrl(avatar);
    m_avatarRow->setEnabled(enabled);
    m_emailRow->setSubtitle(SettingsValues::displayText(settings, "email"));
    const Json* referral = jsonMember(settings, "referral");
    // A missing key and a stored null both count as no referral and hide the row.
    m_referralRow->setVisible(referral && !referral->is_null());
    if (referral && !referral->is_null())
        m_referralRow->setSubtitle(SettingsValues::valueText(*referral));
    QStringList referred;
    for (const Json& item : m_referred)
        referred.append(SettingsValues::valueText(item));
    // Each referred user takes one line of the subtitle; without any, the whole row disappears
    // rather than showing an empty one.
    m_referredRow->setVisible(!referred.isEmpty());
    m_referredRow->setSubtitle(referred.join(QLatin1Char('\n')));

    for (const TextRow& text : std::as_const(m_fields)) {
        text.row->setSubtitle(SettingsValues::displayText(settings, text.key));
        text.row->setEnabled(enabled);
    }
    const bool keyboardShown = SettingsValues::isOn(settings, "showKeyboard");
    for (const SwitchRow& row : std::as_const(m_switches)) {
        const bool on = SettingsValues::isOn(settings, row.key);
        // With `inverse` set, a stored true gives setOn(false) and a stored false gives
        // setOn(true).
        row.toggle->setOn(row.inverse ? !on : on);
        // The position of the keyboard matters only if it is shown, so this one switch also needs
        // showKeyboard to be on. It follows as soon as a saved change of showKeyboard is rendered.
        const bool usable = enabled && (row.key != "showKeyboardAtTheEnd" || keyboardShown);
        row.toggle->setEnabled(usable);
        row.row->setEnabled(usable);
    }

    const Json* start = jsonMember(settings, "studyStartingTime");
    m_timeRow->setSubtitle(start && !start->is_null() ? SettingsValues::valueText(*start) : QStringLiteral("未设置"));
    m_timeRow->setEnabled(enabled);

    const std::optional<int> zone = SettingsValues::timeZoneIndex(settings);
    const Json* storedZone = jsonMember(settings, "timezone");
    // The placeholder appears when no entry is selected (index -1). A stored zone that is not in
    // the list therefore shows its own text, and a missing or null one shows the prompt.
    m_timeZone->setPlaceholderText(storedZone && !storedZone->is_null() ? SettingsValues::valueText(*storedZone)
                                                                        : QStringLiteral("请选择"));
    m_timeZone->setCurrentIndex(zone.value_or(-1));
    m_timeZone->setEnabled(enabled);

    m_consentRow->setEnabled(enabled);
    m_deletionRow->setEnabled(enabled);
}

// ---- loading and saving ------------------------------------------------------------------------

QCoro::Task<void> SettingsScreen::load()
{
    // Nothing is awaited between this check and setBusy(true), so a second click cannot slip in
    // between and start another load.
    if (m_busy)
        co_return;
    // Clearing the old failure before setBusy() makes a first load that is retried show the
    // spinner instead of the failure page.
    m_loadFailed = false;
    m_loadError.clear();
    setBusy(true);
    const PageGuard guard(this);
    // Kept beside the guard because the two answer different questions: the guard whether a result
    // may be applied, this pointer whether there is still a page to make usable again.
    const QPointer<QWidget> page(this);
    try {
        SettingsSnapshot snapshot = co_await SettingsService::load();
        // The page may have been destroyed during the wait, so no member may be touched before
        // this test.
        if (guard) {
            // Has to read the settings before the next line moves them out of the snapshot.
            StudyKeyboardSettings::update(snapshot.settings, guard.token());
            m_settings = std::move(snapshot.settings);
            m_referred = std::move(snapshot.referred);
        }
    } catch (...) {
        const QString text = SettingsService::loadFailureText(std::current_exception());
        qDebug().noquote() << "[settings]" << text;
        if (guard) {
            m_loadFailed = true;
            m_loadError = text;
        }
    }
    // Tested with pageShown() and not with the guard: a page that stays on screen although its
    // guard no longer holds would otherwise remain disabled.
    if (pageShown(page))
        setBusy(false);
}

void SettingsScreen::followNames(const Json& settings)
{
    // The profile page and everything else that shows the user's name follow a saved name at once.
    Router* router = Router::of(this);
    // A page outside a router falls back to the application's container; with neither, there is no
    // user state to update.
    ProviderContainer* container = router ? &router->container() : ProviderContainer::appContainer();
    if (!container)
        return;
    const std::shared_ptr<AuthNotifier> auth = container->read(authProvider);
    const std::optional<User>& user = auth->state().user();
    if (!user)
        return;
    // A key missing from the reply keeps the present name, a string replaces it, and null or any
    // other type clears it. A reply of {"nickName": "A", "lastName": null} sets the nickname to A,
    // clears the last name and leaves the first name alone.
    const auto name = [&settings](const char* key, const std::optional<QString>& now) {
        const Json* value = jsonMember(settings, key);
        if (!value)
            return now;
        return value->is_string() ? std::optional<QString>(jsonString(*value)) : std::optional<QString>();
    };
    // The id and e-mail are carried over from the current user; only the three names can change
    // here.
    auth->updateUser(User(user->id(), user->email(), name("nickName", user->nickName()), name("firstName", user->firstName()),
                          name("lastName", user->lastName())));
}

QCoro::Task<void> SettingsScreen::save(Json change)
{
    if (m_busy)
        co_return;
    setBusy(true);
    const PageGuard guard(this);
    const QPointer<QWidget> page(this);
    try {
        // The reply is taken as the complete new settings map, not as the changed key alone, since
        // it replaces m_settings below.
        Json settings = co_await SettingsService::save(std::move(change), guard.token());
        if (guard) {
            // followNames() reads the map, so it has to come before the move. The render() after
            // it shows the new values while the rows are still disabled; setBusy(false) at the end
            // enables them.
            followNames(settings);
            m_settings = std::move(settings);
            render();
            showSnackBar(this, kSavedText);
        }
    } catch (...) {
        // m_settings is untouched on failure, so the rows go on showing the stored values and
        // nothing has to be rolled back.
        qDebug().noquote() << "qv: settings not saved:" << describeError(std::current_exception());
        if (guard)
            showSnackBar(this, kSaveFailedText);
    }
    if (pageShown(page))
        setBusy(false);
}

// The parameters are taken by value because the coroutine goes on after its caller has returned,
// when references could dangle.
QCoro::Task<void> SettingsScreen::editField(std::string key, QString label)
{
    if (m_busy || !m_settings)
        co_return;
    const bool numeric = key == "minimalStudyTime";
    const Json* stored = jsonMember(*m_settings, key);
    // A missing or null value opens the dialog with an empty text.
    const QString value = stored && !stored->is_null() ? SettingsValues::valueText(*stored) : QString();
    auto dialog = std::make_unique<SettingsTextDialog>(label, value, numeric);
    // The answer is shared with the slot because the dialog is handed over to awaitDialog() and
    // cannot be asked for its text afterwards. It stays unset if the dialog closes without saving.
    auto answer = std::make_shared<std::optional<QString>>();
    connect(dialog.get(), &SettingsTextDialog::saved, this, [answer](const QString& text) { *answer = text; });
    const PageGuard guard(this);
    co_await awaitDialog(this, std::move(dialog));
    // An empty text clears nothing: a name cannot be removed here.
    if (!guard || !*answer || (*answer)->isEmpty())
        co_return;
    Json change = Json::object();
    if (numeric) {
        // A text that yields no number of minutes ends here with a message, and nothing is sent. A
        // valid one is stored as a JSON number, whereas the names go as strings.
        const std::optional<int> minutes = SettingsValues::planMinutes(**answer);
        if (!minutes) {
            showSnackBar(this, QStringLiteral("请输入正整数"));
            co_return;
        }
        change[key] = *minutes;
    } else {
        change[key] = toStd(**answer);
    }
    // The page is not marked busy before this call: save() returns at once when m_busy is set, and
    // the change would be lost.
    co_await save(std::move(change));
}

QCoro::Task<void> SettingsScreen::pickStartTime()
{
    if (m_busy || !m_settings)
        co_return;
    auto dialog = std::make_unique<StartTimeDialog>(QStringLiteral("每日开始学习时刻（北京时间）"),
                                                    SettingsValues::studyStartingTime(*m_settings));
    // Stays empty when the dialog is dismissed, which the test after the wait takes as no change.
    auto chosen = std::make_shared<std::optional<QTime>>();
    connect(dialog.get(), &StartTimeDialog::chosen, this, [chosen](const QTime& time) { *chosen = time; });
    const PageGuard guard(this);
    co_await awaitDialog(this, std::move(dialog));
    if (!guard || !*chosen)
        co_return;
    Json change = Json::object();
    change["studyStartingTime"] = toStd(SettingsValues::formatStudyStartingTime(**chosen));
    co_await save(std::move(change));
}

// ---- avatar ------------------------------------------------------------------------------------

QCoro::Task<void> SettingsScreen::changeAvatar()
{
    if (m_busy)
        co_return;
    // Unlike the text and time dialogs, this flow is busy from the file choice to the end of the
    // upload. It can be, because it does not go through save(), which would refuse to run.
    setBusy(true);
    const PageGuard guard(this);
    const QPointer<QWidget> page(this);
    // Copied now so that the address of the finished upload is filed under the session that
    // started it, not under one that began meanwhile.
    const QString token = guard.token();
    try {
        const QStringList filters{QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif *.webp *.bmp *.heic)")};
        const std::optional<QString> path = co_await Platform::fileSelector().chooseFile(QStringLiteral("选择头像"), filters);
        if (path && guard) {
            // The file is read once, so the previewed bytes are the ones uploaded, even if the
            // file changes in between. An exception from reading ends in the handler below like a
            // failed upload.
            const QByteArray bytes = AvatarService::readPicture(*path);
            auto dialog = std::make_unique<AvatarPreviewDialog>(bytes);
            const int answer = co_await awaitDialog(this, std::move(dialog));
            if (answer == QDialog::Accepted && guard) {
                const QString url = co_await AvatarService::upload(bytes);
                // Told to every profile avatar of this session, even when this page has gone.
                if (isActiveAuthToken(token)) {
                    AvatarUpdates::instance().set(token, url);
                    // Only the avatar in the local map is replaced; the settings are neither saved
                    // nor loaded again for it.
                    if (guard && m_settings) {
                        (*m_settings)["avatar"] = toStd(url);
                        render();
                        showSnackBar(this, QStringLiteral("头像已更新"));
                    }
                }
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qDebug().noquote() << "qv: avatar not changed:" << describeError(error);
        if (guard)
            showSnackBar(this, avatarFailureText(error));
    }
    if (pageShown(page))
        setBusy(false);
}

// ---- AI consent --------------------------------------------------------------------------------

QCoro::Task<void> SettingsScreen::manageAiConsent()
{
    if (m_busy)
        co_return;
    const PageGuard guard(this);
    const QPointer<QWidget> page(this);
    const QString token = guard.token();
    setBusy(true);
    try {
        // The current state decides the path: without consent the learner is asked for it, with
        // consent offered its withdrawal.
        const bool accepted = co_await AiConsent::status(token);
        if (guard && !accepted) {
            // Asked as every AI entry asks; an agreement is recorded and needs no message.
            co_await AiConsentDialog::ensure(this, token);
        } else if (guard) {
            auto dialog = notice(QStringLiteral("AI 服务使用授权"),
                                 QStringLiteral("当前已授权。撤回后，新的 AI 对话需重新授权。此前已传输的数据和保存的内容不会自动删除。"));
            dialog->addButton(QStringLiteral("关闭"), QStringLiteral("closeButton"), false);
            dialog->addButton(QStringLiteral("撤回授权"), QStringLiteral("withdrawButton"), true);
            const int answer = co_await awaitDialog(this, std::move(dialog));
            // Closing the dialog any other way leaves the consent as it is.
            if (answer == QDialog::Accepted && guard) {
                co_await AiConsent::set(token, false);
                // The guard is tested again after every wait, since an earlier result says nothing
                // about the time spent waiting.
                if (guard)
                    showSnackBar(this, QStringLiteral("已撤回 AI 授权"));
            }
        }
    } catch (...) {
        qDebug().noquote() << "qv: AI consent not confirmed:" << describeError(std::current_exception());
        if (guard)
            showSnackBar(this, kConsentFailedText);
    }
    if (pageShown(page))
        setBusy(false);
}

// ---- account deletion --------------------------------------------------------------------------

QCoro::Task<void> SettingsScreen::requestAccountDeletion()
{
    // Without a signed-in session there is no account to delete, and the tap does nothing.
    if (m_busy || activeAuthToken().isEmpty())
        co_return;
    // Checked before any dialog opens, because the password typed there is sent to the service.
    if (!SettingsService::serviceUsesHttps()) {
        showSnackBar(this, kDeletionHttpsText);
        co_return;
    }
    const PageGuard guard(this);
    const QPointer<QWidget> page(this);
    setBusy(true);
    try {
        const std::optional<Json> stateReply = co_await SettingsService::deletionState();
        if (guard) {
            // A missing reply is passed on as null, so fromReply() handles that case too.
            const AccountDeletionState state = AccountDeletionState::fromReply(stateReply ? &*stateReply : nullptr);
            // An application already under way shows its receipt again instead of the password
            // dialog, so no second one is sent.
            if (state.pending) {
                co_await showDeletionReceipt(state.reply);
            } else {
                auto dialog = std::make_unique<AccountDeletionDialog>(state.processingDays);
                auto typed = std::make_shared<QString>();
                connect(dialog.get(), &AccountDeletionDialog::submitted, this,
                        [typed](const QString& password) { *typed = password; });
                co_await awaitDialog(this, std::move(dialog));
                // The only copy left is this one, and it goes with the request.
                QString password = std::move(*typed);
                typed->clear();
                // An empty password means the dialog was left without submitting one. The guard is
                // tested as well, so that a password typed for one session is not sent after that
                // session or the page has gone.
                if (!password.isEmpty() && guard) {
                    // The request carries the same number of processing days that the dialog was
                    // given.
                    const std::optional<Json> receipt =
                        co_await SettingsService::requestDeletion(std::move(password), state.processingDays);
                    if (guard)
                        co_await showDeletionReceipt(AccountDeletionState::checkedReceipt(receipt ? &*receipt : nullptr));
                }
            }
        }
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        qDebug().noquote() << "qv: account deletion request:" << describeError(error);
        // Without a message from the service the outcome is unknown: the request may have arrived
        // although its reply was lost. The fallback text therefore points to the state of the
        // application rather than to another attempt.
        if (guard)
            showSnackBar(this, SettingsService::serviceMessage(error).value_or(kDeletionFailedText));
    }
    if (pageShown(page))
        setBusy(false);
}

// Used for a new application and for one already pending. The caller keeps the page busy until the
// receipt is closed, so this neither sets nor clears m_busy.
QCoro::Task<void> SettingsScreen::showDeletionReceipt(Json reply)
{
    const PageGuard guard(this);
    if (!guard)
        co_return;
    const QString date = AccountDeletionState::dueDate(reply);
    auto dialog = notice(QStringLiteral("已提交注销申请"),
                         QStringLiteral("您的账号注销申请已受理，请勿重复提交。预计最迟于%1完成处理。注销完成前账号仍可使用；"
                                        "完成后将无法登录。我们会向您的注册邮箱发送处理结果。")
                             .arg(date));
    dialog->addButton(QStringLiteral("知道了"), QStringLiteral("acknowledgeButton"), true);
    co_await awaitDialog(this, std::move(dialog));
}

} // namespace qv
