#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace qv {

// The user's agreement that an outside AI service processes their input, kept by the service per
// user and consent version (asking for it is AiConsentDialog::ensure, on the screens' side). Every call is bound to the session token the calling page noted when
// it opened; failures are StateErrors with the user's text, or request errors as they come.
class AiConsent {
public:
    static const QString version;

    // Fails unless the service is reached over https and `token` is the current session token.
    static void checkToken(const QString& token);
    // Whether the user has agreed.
    static QCoro::Task<bool> status(QString token);
    // Records the user's choice; fails unless the service confirms exactly that choice.
    static QCoro::Task<void> set(QString token, bool accepted);
};

} // namespace qv
