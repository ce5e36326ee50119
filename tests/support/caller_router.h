#pragma once

#include "app_pages.h"
#include "core/routes.h"
#include "core/routing/page_registry.h"
#include "core/routing/router.h"
#include "core/session.h"
#include "features/auth/providers/auth_provider.h"
#include "support/test_auth.h"

#include <QWidget>

#include <memory>

namespace qv::test {

// A router over the app's pages, signed in, whose home is a plain page named "caller": the page
// from which tests push the pages under test. Header-only: it builds widgets, and the test support
// library links no Qt Widgets. Made after the test's PageTestEnvironment, and gone before it.
class CallerRouter {
public:
    using Auth = TestAuth;

    explicit CallerRouter(QSize size, const QString& token = QStringLiteral("tok1"))
    {
        container.overrideProvider(authProvider, [](Ref& ref) -> std::shared_ptr<AuthNotifier> { return std::make_shared<Auth>(ref); });
        ProviderContainer::setAppContainer(&container);
        auth = static_cast<Auth*>(container.read(authProvider).get());
        PageRegistry pages = appPages(container);
        pages.addPage(routes::home, [] {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(QStringLiteral("caller"));
            return page;
        });
        router = std::make_unique<Router>(container, std::move(pages));
        router->view()->resize(size);
        router->view()->show();
        auth->signIn(token);
    }

    ~CallerRouter()
    {
        router.reset();
        ProviderContainer::setAppContainer(nullptr);
        setActiveAuthToken({});
        setActiveUserId({});
    }

    // The shown caller page (once the router has built it).
    QWidget* caller() const
    {
        for (QWidget* w : router->view()->findChildren<QWidget*>(QStringLiteral("caller")))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    ProviderContainer container;
    std::unique_ptr<Router> router;
    Auth* auth = nullptr;
};

} // namespace qv::test
