#pragma once

// What every fuzz target shares: a Qt application object, the input as bytes, text or JSON, and
// the rule that a parser may refuse its input only with the app's own errors.
#include "core/errors.h"
#include "core/json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

namespace qv::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// Two parts: the input up to its first NUL byte and the rest.
inline std::pair<QByteArray, QByteArray> twoParts(const QByteArray& bytes)
{
    const qsizetype split = bytes.indexOf('\0');
    if (split < 0)
        return {bytes, QByteArray()};
    return {bytes.left(split), bytes.mid(split + 1)};
}

// The two parts as texts.
inline std::pair<QString, QString> twoTexts(const QByteArray& bytes)
{
    const auto [first, second] = twoParts(bytes);
    return {QString::fromUtf8(first), QString::fromUtf8(second)};
}

// Runs `check`; the app's errors and JSON type errors are refusals, anything else is a fault.
template <class F> void refusalsOnly(F&& check)
{
    try {
        check();
    } catch (const AppError&) {
    } catch (const Json::exception&) {
    }
}

// The object a reply's readers are given: its "data" member when it has one, else the reply.
inline const Json& replyData(const Json& reply)
{
    const Json* data = jsonMember(reply, "data");
    return data ? *data : reply;
}

} // namespace qv::fuzz

// Every target keeps one application object for its whole run.
#define QV_FUZZ_APPLICATION                                                                                 \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                           \
    {                                                                                                      \
        static QCoreApplication application(*argc, *argv);                                                \
        return 0;                                                                                          \
    }
