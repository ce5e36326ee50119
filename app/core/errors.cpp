/*
 * Sorts and words failures held as exception pointers by rethrowing each one and catching it by
 * type. The text for the user and the text for the console take separate paths, and the functions
 * here return a value for a null pointer too.
 */
#include "core/errors.h"

#include "core/json.h"
#include "core/network/request_error.h"

namespace qv {

AppError::AppError(QString text)
    : m_text(std::move(text))
    , m_what(m_text.toStdString())
{
}

bool isProgramError(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const AppError&) {
        // Catching the base class covers state, argument, format and type errors alike.
        return true;
    } catch (const Json::exception&) {
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<QString> stateErrorText(const std::exception_ptr& error)
{
    if (!error)
        return std::nullopt;
    try {
        // A RequestError is followed through its causes recursively, so a state error nested
        // several requests deep is still found. Other types, and a request without a cause, fall
        // out of the try block and give nothing.
        std::rethrow_exception(error);
    } catch (const StateError& e) {
        return e.text();
    } catch (const RequestError& e) {
        // A request refused before it was sent carries the state error as its cause.
        if (e.cause())
            return stateErrorText(e.cause());
    } catch (...) {
    }
    return std::nullopt;
}

QString userMessage(const std::exception_ptr& error, const QString& fallback)
{
    if (!error)
        return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        if (const auto text = e.serverMessage())
            return *text;
    } catch (...) {
    }
    // Reached also by a RequestError without a server message, whose cause may still hold a state
    // error's text.
    if (const auto text = stateErrorText(error))
        return *text;
    return fallback;
}

QString describeError(const std::exception_ptr& error)
{
    if (!error)
        return QStringLiteral("no error");
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        return e.describe();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace qv
