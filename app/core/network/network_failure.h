#pragma once

#include <exception>

namespace qv {

class RequestError;

// True only for a request error without a reply whose kind is a connection error or a connect,
// receive or send time-out: the service could not be reached. A reply with any status is not one.
bool isNetworkFailure(const RequestError& error);
bool isNetworkFailure(const std::exception_ptr& error);

} // namespace qv
