// The recommended teachers' dialog: portraits and profile pages at the configured addresses, the
// person icon for a portrait that cannot be loaded, and the text of a profile that cannot be opened.
#include "core/config.h"
#include "core/platform/platform.h"
#include "core/platform/url_launcher.h"
#include "core/ui/snack_bar.h"
#include "features/home/screens/german_teacher_dialog.h"
#include "features/home/screens/network_picture.h"
#include "support/fake_service.h"
#include "support/memory_platform.h"
#include "support/png_bytes.h"

#include <QImage>
#include <QPushButton>
#include <QtTest>

using namespace qv;
using namespace qv::test;

namespace {

// A small picture made at run time, so the test needs no image file.
QByteArray portraitBytes()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return pngBytes(image);
}

} // namespace

class GermanTeacherDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each data row, so the addresses of one row's service, which is gone by then, do
    // not reach the next row.
    void cleanup() { resetConfig(); }

    void profilesAndPortraitsAtTheConfiguredAddresses_data()
    {
        QTest::addColumn<bool>("opens");
        QTest::newRow("opened") << true;
        QTest::newRow("nothing opened") << false;
    }

    void profilesAndPortraitsAtTheConfiguredAddresses()
    {
        QFETCH(bool, opens);
        MemoryPlatform platform;
        // Registered after the MemoryPlatform is built, so that the refusing launcher is the one
        // in force when the name is clicked.
        if (!opens)
            Platform::registerUrlLauncher([] { return std::make_unique<RefusingUrlLauncher>(); });
        FakeService service;
        // Both addresses must be set before the dialog is built, since it starts from them to load
        // the portraits.
        mutableConfig().teachers.profilePages = service.url(QStringLiteral("/teachers")).toString();
        mutableConfig().teachers.pictures = service.url(QStringLiteral("/portraits")).toString();
        // The address ends in .jpg but the bytes and the content type are PNG, so the picture must
        // not be judged by its name.
        service.on("GET", QStringLiteral("/portraits/anna-m.jpg"), FakeReply::raw(200, portraitBytes(), "image/png"));
        service.on("GET", QStringLiteral("/portraits/jonas-k.jpg"), FakeReply::text("gone", 404));

        QWidget window;
        window.resize(700, 800);
        // The window owns the dialog. It is declared after the service and so destroyed before it,
        // which ends the dialog while the service still exists.
        auto* dialog = new GermanTeacherDialog(&window);
        window.show();
        dialog->show();
        const auto portraits = dialog->findChildren<NetworkPicture*>(QStringLiteral("germanTeacherPortrait"));
        QCOMPARE(portraits.size(), 2);
        // A portrait settles on failure as well as on success, so this wait also ends for the one
        // answered with 404.
        QTRY_VERIFY(portraits[0]->settled() && portraits[1]->settled());
        QVERIFY(portraits[0]->hasPicture());
        QVERIFY(!portraits[1]->hasPicture()); // the person icon instead
        QCOMPARE(service.count("GET", QStringLiteral("/portraits/anna-m.jpg")), 1);

        // The second teacher is the one without a portrait, so this also shows that a missing
        // picture does not affect the profile link.
        dialog->findChildren<QPushButton*>(QStringLiteral("germanTeacherName")).at(1)->click();
        if (opens) {
            QCOMPARE(*platform.openedUrls, QList<QUrl>{service.url(QStringLiteral("/teachers/jonas-k"))});
        } else {
            QTRY_VERIFY(SnackBar::current(dialog));
            QCOMPARE(SnackBar::current(dialog)->text(), QStringLiteral("无法打开链接，请稍后重试。"));
        }
    }
};

QTEST_MAIN(GermanTeacherDialogTest)
#include "tst_german_teacher_dialog.moc"
