// The one shell of the app's dialogs: the same background in each look, the window dimmed under a
// modal dialog, the way out before the confirmation, and the consent text clear of its scroll bar.
#include "core/theme/app_theme.h"
#include "core/ui/ai_consent_dialog.h"
#include "core/ui/dialog_backdrop.h"
#include "core/ui/dialog_look.h"
#include "features/home/screens/home_report_dialog.h"
#include "features/study/card_dialogs/screens/save_question_dialog.h"
#include "features/study/common/screens/study_alert_dialog.h"
#include "features/study/common/screens/web_postpone_dialog.h"
#include "shared/dialogs/profile_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qv;

namespace {

using DialogMaker = std::function<std::unique_ptr<QDialog>(bool dark)>;

// The colour just inside the dialog's (or its panel's) top edge, where no child is drawn.
QColor backgroundOf(QDialog& dialog)
{
    // The size is raised to at least 400 by 300 before the dialog is shown, so the sampled point
    // lies well away from the side edges: a 400 pixel wide image is read at x 200, y 3. A dialog
    // that is already larger keeps its size.
    dialog.resize(std::max(dialog.width(), 400), std::max(dialog.height(), 300));
    dialog.show();
    QWidget* surface = &dialog;
    // This dialog paints its background on an inner panel, so a grab of the dialog itself would
    // sample what lies around the panel instead.
    if (auto* postpone = qobject_cast<WebPostponeDialog*>(&dialog))
        surface = postpone->panel();
    // The grab renders the widget directly, so there is no need to wait for the window to be
    // exposed. The middle is taken from the image and not from the widget, because the two widths
    // differ on a scaled display.
    const QImage image = surface->grab().toImage();
    return image.pixelColor(image.width() / 2, 3);
}

// Searches all descendants and returns null when none has the name, so the tests use it to prove
// absence as well as presence.
QWidget* child(QWidget* parent, const char* name)
{
    return parent->findChild<QWidget*>(QString::fromLatin1(name));
}

} // namespace

// Lets the maker type travel through the test tables as a QVariant. The macro specialises a Qt
// template and so has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(DialogMaker)

class DialogShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { AppTheme::apply(*qApp); }

    void everyDialogHasTheOneBackground_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<bool>("dark");
        // The rows hold makers instead of dialogs: each dialog is built inside the test function
        // that checks it and destroyed at its end, so no widget outlives its row.
        const DialogMaker alert = [](bool dark) { return std::make_unique<StudyAlertDialog>(dark, QStringLiteral("提示")); };
        const DialogMaker postpone = [](bool dark) {
            return std::make_unique<WebPostponeDialog>(dark, QStringLiteral("推迟"), new QLabel(QStringLiteral("正文")),
                                                       QList<QWidget*>{});
        };
        const DialogMaker question = [](bool dark) {
            return std::make_unique<SaveQuestionDialog>(QStringLiteral("n-1"), QStringLiteral("Warum?"),
                                                        QStringList{QStringLiteral("Alltag")}, dark);
        };
        const DialogMaker report = [](bool dark) { return std::make_unique<HomeReportDialog>(dark); };
        // Four dialogs in two looks give eight rows, and the two light-only dialogs below bring
        // the table to ten. The look is part of the row name to keep the names distinct.
        for (const bool dark : {false, true}) {
            const char* look = dark ? "dark" : "light";
            QTest::addRow("alert, %s", look) << alert << dark;
            QTest::addRow("postpone, %s", look) << postpone << dark;
            QTest::addRow("save question, %s", look) << question << dark;
            QTest::addRow("teacher report, %s", look) << report << dark;
        }
        // These two makers ignore the flag, so they get a light row only. The lambda is wrapped
        // explicitly because the type streamed into a row must be exactly the column's type.
        QTest::addRow("profile, light") << DialogMaker([](bool) { return std::make_unique<ProfileDialog>(QStringLiteral("设置")); })
                                        << false;
        QTest::addRow("AI consent, light") << DialogMaker([](bool) { return std::make_unique<AiConsentDialog>(); }) << false;
    }

    void everyDialogHasTheOneBackground()
    {
        QFETCH(DialogMaker, make);
        QFETCH(bool, dark);
        const std::unique_ptr<QDialog> dialog = make(dark);
        // Comparing the names compares the red, green and blue parts only, and a failure prints
        // both as readable hex values.
        QCOMPARE(backgroundOf(*dialog).name(), dialogSurface(dark).name());
    }

    void aModalDialogDimsTheWindowUnderIt()
    {
        // Installed on the application and not on one window, so it is still in place when the
        // second dialog opens further down.
        installDialogBackdrop(*qApp);
        QWidget window;
        window.resize(500, 400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* dialog = new ProfileDialog(QStringLiteral("设置"), &window);
        dialog->open();
        // Looked up straight after open() with no waiting: the shade must exist by the time the
        // call returns.
        QWidget* shade = child(&window, "dialogBackdrop");
        QVERIFY(shade);
        QVERIFY(shade->isVisible());
        QCOMPARE(shade->geometry(), window.rect());
        // The shade has to follow the window while the dialog stays open, here from 500 by 400 to
        // 640 by 480.
        window.resize(640, 480);
        QTRY_COMPARE(shade->geometry(), window.rect());
        dialog->reject();
        // findChild also finds hidden widgets, so this passes only once the shade is gone from the
        // window, not merely invisible.
        QTRY_VERIFY(!child(&window, "dialogBackdrop"));

        // The postpone shell dims the window with its own snapshot: no second shade.
        auto* postpone = new WebPostponeDialog(false, QStringLiteral("推迟"), nullptr, {}, {}, &window);
        postpone->open();
        QVERIFY(!child(&window, "dialogBackdrop"));
        postpone->reject();
        // Both dialogs are children of the window on the stack. Deleting them first takes them off
        // its child list, so the window does not delete them again.
        delete dialog;
        delete postpone;
    }

    void theWayOutComesBeforeTheConfirmation_data()
    {
        QTest::addColumn<DialogMaker>("make");
        // The two name columns hold the object names of the buttons, so renaming a button in a
        // dialog means changing its row here.
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("confirm");
        QTest::newRow("save question") << DialogMaker([](bool) {
            return std::make_unique<SaveQuestionDialog>(QStringLiteral("n-1"), QStringLiteral("Warum?"), QStringList{}, false);
        }) << "saveQuestionClose" << "saveQuestionSave";
        QTest::newRow("teacher report") << DialogMaker([](bool) { return std::make_unique<HomeReportDialog>(false); })
                                        << "homeReportClose" << "homeReportSubmit";
        QTest::newRow("AI consent") << DialogMaker([](bool) { return std::make_unique<AiConsentDialog>(); })
                                    << "aiConsentRefuse" << "aiConsentAgree";
    }

    void theWayOutComesBeforeTheConfirmation()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, out);
        QFETCH(QString, confirm);
        const std::unique_ptr<QDialog> dialog = make(false);
        // Showing the dialog makes its layout place the buttons; before that their positions mean
        // nothing.
        dialog->show();
        auto* outButton = dialog->findChild<QPushButton*>(out);
        auto* confirmButton = dialog->findChild<QPushButton*>(confirm);
        QVERIFY(outButton && confirmButton);
        // The buttons may have different parents, so both left edges are mapped into the dialog's
        // coordinates before they are compared.
        QVERIFY(outButton->mapTo(dialog.get(), QPoint()).x() < confirmButton->mapTo(dialog.get(), QPoint()).x());
    }

    void consentTextStaysClearOfItsScrollBar()
    {
        AiConsentDialog dialog;
        // Small enough for the consent text to overflow and bring up the scroll bar. Sizes in em
        // grow with the font, so the overflow does not hang on one font size.
        dialog.resize(AppTheme::em(&dialog, 24), AppTheme::em(&dialog, 16));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* body = dialog.findChild<QLabel*>(QStringLiteral("aiConsentBody"));
        auto* scroll = dialog.findChild<QScrollArea*>();
        QTRY_VERIFY(scroll->verticalScrollBar()->isVisible());
        QScrollBar* scrollBar = scroll->verticalScrollBar();
        // The bar's own geometry is relative to its direct parent, so bar and text are both mapped
        // into the scroll area to be comparable.
        const QRect bar(scrollBar->mapTo(scroll, QPoint()), scrollBar->size());
        const QRect text = body->contentsRect().translated(body->mapTo(scroll, QPoint()));
        // QRect::right() is the last column inside the rectangle: text ending at 299 beside a bar
        // starting at 300 passes, and text ending at 300 fails.
        QVERIFY2(text.right() < bar.left(), qPrintable(QStringLiteral("text ends at %1, bar starts at %2")
                                                           .arg(text.right()).arg(bar.left())));
    }
};

QTEST_MAIN(DialogShellTest)
#include "tst_dialog_shell.moc"
