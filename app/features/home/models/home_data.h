#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace qv {

// Today's figures of the dashboard; every count may be missing.
class TodayData {
public:
    // Reads "today": each count a number (truncated) or null/absent; anything else is a TypeError.
    static TodayData fromJson(const Json& json);

    std::optional<int> newCards;
    std::optional<int> reviewCards;
    std::optional<int> learningSeconds;
    std::optional<int> recommendedMin;
    std::optional<int> recommendedMax;
};

// The home dashboard's data, read from the "data" object of the home reply.
class HomeData {
public:
    // A required key missing or a value of the wrong kind fails the whole read with a TypeError;
    // no field falls back to a default.
    static HomeData fromJson(const Json& json);

    std::optional<QString> courseName;
    bool active = false;
    bool frozen = false;
    std::optional<QDateTime> expiresAt;
    QString studyDate;
    std::optional<TodayData> today;

    // New and review cards together, when today, both counts are known.
    std::optional<int> total() const;
    // The total against the day's recommended minimum, 0..1, when the minimum is at least 1.
    std::optional<double> progress() const;
    // "N 分钟" rounded to the nearest minute, or "—" without a study time.
    QString minutesText() const;
    // "每日推荐 N 张卡片" or "每日推荐 N–M 张卡片", when both bounds are known.
    std::optional<QString> recommendedText() const;
    // The end of the membership as a Beijing date ("2025年3月7日"), or "—".
    QString expiryText() const;
};

// The em dash that stands for a missing figure.
inline const QString kMissingFigure = QStringLiteral("\u2014");

} // namespace qv
