#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <string>

namespace qv {

// Base of the app's own failures: a short text that a page may show.
class AppError : public std::exception {
public:
    explicit AppError(QString text);
    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_text;
    std::string m_what;
};

// A check of the app's own failed (wrong state, missing value, refused request).
class StateError : public AppError {
public:
    using AppError::AppError;
};

// A caller passed a value that the operation does not accept.
class ArgumentError : public AppError {
public:
    using AppError::AppError;
};

// Data that does not have the expected form (a date that does not parse, bytes that are not JSON).
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// A value of the wrong JSON type where a record requires one.
class TypeError : public AppError {
public:
    using AppError::AppError;
};

// True for failures of the program itself (state, format and type errors, also nlohmann's):
// they are not retried, unlike failed requests.
bool isProgramError(const std::exception_ptr& error);

// The text of a StateError, or nothing.
std::optional<QString> stateErrorText(const std::exception_ptr& error);

// The text the user sees, in order of preference: the reply's "message" or "msg",
// the text of a state error of the app's own checks, otherwise `fallback`.
QString userMessage(const std::exception_ptr& error, const QString& fallback);

// A short description for the debug console; never shown to the user.
QString describeError(const std::exception_ptr& error);

} // namespace qv
