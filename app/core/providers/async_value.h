#pragma once

#include "core/errors.h"

#include <exception>
#include <optional>

namespace qv {

// The state of a future provider: loading (keeping the previous value while reloading),
// data, or error.
template <class T> class AsyncValue {
public:
    enum class Status { loading, data, error };

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        AsyncValue v;
        v.m_status = Status::loading;
        v.m_value = std::move(previous);
        return v;
    }
    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_status = Status::data;
        v.m_value = std::move(value);
        return v;
    }
    static AsyncValue failure(std::exception_ptr error)
    {
        AsyncValue v;
        v.m_status = Status::error;
        v.m_error = std::move(error);
        return v;
    }

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Status::loading; }
    bool hasData() const { return m_status == Status::data; }
    bool hasError() const { return m_status == Status::error; }
    // The value: the data, or while reloading the previous data.
    const std::optional<T>& value() const { return m_value; }
    const std::exception_ptr& error() const { return m_error; }

private:
    Status m_status = Status::loading;
    std::optional<T> m_value;
    std::exception_ptr m_error;
};

} // namespace qv
