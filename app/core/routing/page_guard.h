#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace qv {

// Notes a page (or dialog) and the session token when page work starts; after every co_await the
// work goes on only while the guard holds:
//
//     const PageGuard guard(this);
//     auto reply = co_await ApiClient::dio().get(path);
//     if (!guard) co_return;
//
// It stops holding once the page is deleted, has been removed from its navigator (popped, or
// dropped with the session), its window is closed, or the session token is another.
class PageGuard {
public:
    explicit PageGuard(QWidget* page);

    bool isValid() const;
    explicit operator bool() const { return isValid(); }

    QWidget* page() const { return m_page.data(); }
    // The session token noted at the start (empty when nobody was signed in).
    const QString& token() const { return m_token; }

private:
    QPointer<QWidget> m_page;
    QString m_token;
};

} // namespace qv
