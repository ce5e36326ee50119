// Renders the confirmations of the flashcard screen's skips and its review-management dialogs (as
// they open, while busy and after a refused request) in the light and dark looks, over a narrow and
// a wide window, into PNG files under <build>/gallery/card-skips/ for a reviewer to look at.
#include "core/theme/app_theme.h"
#include "core/ui/await_dialog.h"
#include "features/study/page/controllers/study_dispatch.h"
#include "features/study/flashcard/screens/card_skip_dialogs.h"
#include "features/study/reviews/screens/review_manage_dialogs.h"
#include "support/gallery_support.h"
#include "support/label_fit.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QtTest>

using namespace qv;
using namespace qv::test;
using namespace Qt::StringLiterals;

// dialogs() builds one dialog after another and hands each to capture(), which opens it, takes its
// picture and closes it before the next is made. initTestCase() has to come first: it applies the
// theme and leaves m_gallery pointing into the folder that capture() writes to.
class CardSkipsGallery : public QObject {
    Q_OBJECT

    QDir m_gallery;

    // Gives the dialog away to openDialogOver() and watches it from then on through a QPointer,
    // which turns null once the dialog is destroyed. `prepare` runs on the opened dialog. A failed
    // check here returns from capture() alone, so the test is marked failed but still goes on to
    // its next picture.
    void capture(QWidget* window, std::unique_ptr<QDialog> made, const QString& name,
                 const std::function<void(QDialog*)>& prepare = {})
    {
        QPointer<QDialog> dialog = openDialogOver(window, std::move(made));
        QVERIFY(dialog);
        if (prepare)
            prepare(dialog);
        // Runs the event loop for a moment, so that changes made by `prepare` are laid out and
        // painted before the shot.
        QTest::qWait(100);
        const QImage image = galleryShot(dialog);
        QVERIFY(!image.isNull() && image.width() > 100 && image.height() > 100);
        const QString path = m_gallery.filePath(name + u".png"_s);
        QVERIFY2(image.save(path), qPrintable(path));
        dialog->done(QDialog::Rejected);
        // Spins the event loop until the dialog object is gone. One that outlives its closing
        // fails here instead of lying under the next capture.
        QTRY_VERIFY(!dialog);
    }

private Q_SLOTS:
    void initTestCase()
    {
        AppTheme::apply(*qApp);
        const QString galleryError = prepareGallery(m_gallery);
        QVERIFY2(galleryError.isEmpty(), qPrintable(galleryError));
        // cd() fails on a folder that does not exist, so it is created first; mkpath() also
        // succeeds when it is already there.
        QVERIFY(m_gallery.mkpath(u"card-skips"_s));
        QVERIFY(m_gallery.cd(u"card-skips"_s));
    }

    void dialogs_data()
    {
        addLookRows(QSize(1200, 800), QSize(420, 820));
    }
    void dialogs()
    {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        const QString variant = QString::fromLatin1(QTest::currentDataTag()) + u"-"_s;
        QWidget window;
        // Set on this window alone and not on the application, so nothing has to be restored
        // afterwards. The dialogs are told the look through their `dark` argument.
        window.setPalette(dark ? darkSystemPalette() : QPalette());
        window.resize(size);
        window.show();

        for (const QString& action : {u"postpone42"_s, u"mastered"_s}) {
            // A new choice for each action, so that no dialog starts with what an earlier one left
            // there.
            auto choice = std::make_shared<CardSkipDialog::Choice>();
            capture(&window, std::make_unique<CardSkipDialog>(action, dark, choice), variant + u"skip-"_s + action);
        }
        capture(&window, std::make_unique<WordSkipDialog>(u"take off"_s, true, std::function<void()>(), dark),
                variant + u"skip-word"_s);

        // The state is set straight on the model found among the dialog's children, so no request
        // has to be under way. A dialog passed with this or with `failed` must own a
        // ReviewManageModel.
        const auto busy = [](QDialog* dialog) {
            dialog->findChild<ReviewManageModel*>()->setBusy(true);
        };
        const auto failed = [](QDialog* dialog) {
            dialog->findChild<ReviewManageModel*>()->setFailed();
        };
        const QString label = u"“德译汉”类"_s;
        capture(&window, std::make_unique<ReviewPostponeDialog>(dark, label), variant + u"postpone"_s);
        capture(&window, std::make_unique<ReviewPostponeDialog>(dark, label), variant + u"postpone-busy"_s, busy);
        capture(&window, std::make_unique<ReviewPostponeDialog>(dark, label), variant + u"postpone-failed"_s, failed);
        const QList<ReviewTypeOption> types = reviewTypeOptions(u"German"_s);
        capture(&window, std::make_unique<ReviewTypeDialog>(dark, types), variant + u"type"_s);
        capture(&window, std::make_unique<ReviewTypeDialog>(dark, types), variant + u"type-busy"_s, busy);
        capture(&window, std::make_unique<ReviewTypeDialog>(dark, types), variant + u"type-failed"_s, failed);
    }

    void cleanupTestCase() { qInfo().noquote() << "card skip dialogs written to" << m_gallery.absolutePath(); }
};

QTEST_MAIN(CardSkipsGallery)
#include "tst_gallery_card_skips.moc"
