#pragma once

#include "core/session.h"
#include "features/study/page/services/study_queue_lifecycle.h"
#include "support/run_task.h"
#include "support/test_ground.h"

#include <QTest>

#include <memory>

namespace qv::test {

// The ground of a study screen test: a fake service that confirms the session, a signed-in user
// and that user's save queue, ready.
class SignedInStudyCase : public ServiceTestCase {
protected:
    inline static const QString kUser = QStringLiteral("user-1");
    inline static const QString kToken = QStringLiteral("token-1");

    void startStudyCase()
    {
        startCase();
        setActiveAuthToken(kToken);
        setActiveUserId(kUser);
        service->on("GET", kMePath, FakeReply::json({{"success", true}, {"user", {{"_id", toStd(kUser)}}}}));
        lifecycle = std::make_shared<StudyQueueLifecycle>();
        lifecycle->update(kUser, kToken);
        resultOf(lifecycle->ready());
    }

    void endStudyCase()
    {
        // Until the queue is closed: a fixed wait was too short on a loaded machine, and the close
        // still waiting when the test ended showed as a leak.
        lifecycle->dispose();
        resultOf(lifecycle->ready());
        QTest::qWait(20);
        lifecycle.reset();
        endCase();
    }

    std::shared_ptr<StudyQueueLifecycle> lifecycle;
};

} // namespace qv::test
