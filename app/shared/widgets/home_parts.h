#pragma once

#include "core/theme/app_icons.h"
#include "core/theme/app_theme.h"

#include <QPointer>
#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qv {

class HomeData;

// The pieces that the home page and today's statistics share.
namespace homeParts {

// Plain text, centred and wrapping.
QLabel* centred(QWidget* parent, const QString& text, TextStyle style, const QString& name = {});
// A thin horizontal line between sections.
QFrame* divider(QWidget* parent);
// An icon button of an app bar, with its tooltip.
QPushButton* barButton(QWidget* parent, AppIcon icon, const QString& tip, const QString& name);
// The recommended line and the bar towards it, each only when the data has it.
void addRecommendation(QVBoxLayout* column, QWidget* parent, const HomeData& data, const QString& prefix);
// "无法获取学习数据，请稍后重试。" with "重新加载", which runs `reload`.
QWidget* failureView(QWidget* parent, const QString& prefix, std::function<void()> reload, bool withIcon);

} // namespace homeParts

} // namespace qv
