/*
 * Sorts failures into an unreachable service and everything else: a reply of any status settles it
 * first, then the kind decides. The exception_ptr form rethrows to recover the type, so a null
 * pointer or a foreign exception counts as false.
 */
#include "core/network/network_failure.h"

#include "core/network/request_error.h"

namespace qv {

bool isNetworkFailure(const RequestError& error)
{
    if (error.response())
        return false;
    // With no default label, a compiler that warns about unhandled enum values points here when a
    // kind is added.
    switch (error.kind()) {
    case RequestErrorKind::connectionError:
    case RequestErrorKind::connectTimeout:
    case RequestErrorKind::receiveTimeout:
    case RequestErrorKind::sendTimeout:
        return true;
    case RequestErrorKind::badResponse:
    case RequestErrorKind::cancelled:
    case RequestErrorKind::other:
        break;
    }
    return false;
}

bool isNetworkFailure(const std::exception_ptr& error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const RequestError& e) {
        return isNetworkFailure(e);
    } catch (...) {
        return false;
    }
}

} // namespace qv
