#pragma once

#include "demo_accounts.h"
#include "demo_data.h"

#include "support/fake_service.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qv::demo {

// The local copy of the service: a FakeService on 127.0.0.1 whose routes answer from the sample
// data like the real service would, for one or more sample accounts.
//
class DemoService;

// The endpoints of one feature, in a file of their own (demo_<feature>_routes.cpp), registered at
// namespace scope:
//   const DemoRoutes listeningRoutes([](DemoService& service) { service.signedInRoute(...); });
// Every registered set is installed after the core routes, in no particular order.
class DemoRoutes {
public:
    using Install = void (*)(DemoService& service);
    explicit DemoRoutes(Install install);
    static const std::vector<Install>& all();
};

// A one-time page ticket: 64 lower-case hexadecimal characters (the demo's pages take any ticket).
QString newTicket();

// Adding an endpoint: a fixed reply goes into data/static_routes.json or data/routes/<feature>.json;
// a reply that depends on the request or the account is a handler, in installRoutes() for the
// core endpoints or in a feature's DemoRoutes (see the others for the session check and the reply
// forms).
class DemoService : public QObject {
    Q_OBJECT
public:
    // With `mediaPort`, the media (GET /media/… and /demo/radio/…) are also served over plain http
    // on that port of 127.0.0.1, and the sample data name them there: a media player that takes no
    // certificate of the app's (Qt Multimedia's GStreamer backend) plays them from there.
    DemoService(test::FakeServiceOptions options, const QString& dataDirectory,
                std::optional<quint16> mediaPort = std::nullopt, QObject* parent = nullptr);

    test::FakeService& service() { return *m_service; }
    // The plain-http media listener; nullptr without one.
    test::FakeService* mediaService() { return m_media.get(); }
    // The address of a media path ("/media/…"): on the media listener when there is one.
    QUrl mediaUrl(const QString& path) const;
    // True for the paths that the media listener serves.
    static bool isMediaPath(const QString& path);
    const DemoAccount& sampleAccount() const { return m_accounts->first(); }
    // Sessions survive restarts of the service when kept in a file.
    void useSessionFile(const QString& path) { m_accounts->useSessionFile(path); }
    // Each answered request is reported here (method, path, status); never a body or a header.
    void setLog(std::function<void(const QString& line)> log) { m_log = std::move(log); }

    using Handler = std::function<test::FakeReply(const test::FakeRequest&)>;
    using SignedInHandler = std::function<test::FakeReply(const test::FakeRequest&, DemoAccount&)>;

    // A route whose replies are logged.
    void route(const QByteArray& method, const test::PathMatch& path, Handler handler);
    // A route for signed-in users: a request without a valid bearer token gets a 401.
    void signedInRoute(const QByteArray& method, const test::PathMatch& path, SignedInHandler handler);
    // The sample data (its files can be read with data().json(...)).
    const DemoData& data() const { return m_data; }

private:
    void installRoutes();
    void installStaticRoutes();

    test::FakeReply login(const test::FakeRequest& request);
    test::FakeReply currentUser(const test::FakeRequest& request);
    test::FakeReply logout(const test::FakeRequest& request);
    test::FakeReply registerAccount(const test::FakeRequest& request);
    test::FakeReply nextTask(const test::FakeRequest& request, DemoAccount& account);
    test::FakeReply saveNewCard(const test::FakeRequest& request, DemoAccount& account);
    test::FakeReply saveReviewCard(const test::FakeRequest& request, DemoAccount& account);
    test::FakeReply finishDictation(const test::FakeRequest& request, DemoAccount& account);
    test::FakeReply dictationTranslation(const test::FakeRequest& request);

    // The session token of a request's "Authorization: Bearer …" header; empty when there is none.
    static QString bearerToken(const test::FakeRequest& request);
    test::FakeReply logged(const test::FakeRequest& request, test::FakeReply reply) const;

    std::unique_ptr<test::FakeService> m_service;
    std::unique_ptr<test::FakeService> m_media;
    DemoData m_data;
    std::unique_ptr<DemoAccounts> m_accounts;
    std::function<void(const QString&)> m_log;
};

} // namespace qv::demo
