// The card's scroll bars work their size hint out once for each state: the hint must still be a
// plain bar's after each change that changes it.
#include "core/theme/app_theme.h"
#include "features/study/flashcard/screens/card_view_parts.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

using namespace qv;
using namespace qv::cardview;
using namespace Qt::StringLiterals;

// Puts a KeptHintScrollBar and a plain QScrollBar through the same changes and compares their size
// hints after each one.
class KeptHintScrollBarTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme's sheet must be in place first, as later steps add to it and return to it.
    void initTestCase() { AppTheme::apply(*qApp); }

    void hintIsAPlainBarsThroughChanges()
    {
        for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            QWidget window;
            auto* kept = new KeptHintScrollBar(orientation, &window);
            auto* plain = new QScrollBar(orientation, &window);
            window.show();
            // A failed check leaves only this lambda, so the later steps still run and report.
            const auto same = [&](const char* when) {
                QVERIFY2(kept->sizeHint() == plain->sizeHint(), when);
                // Asked again, from what it kept.
                QVERIFY2(kept->sizeHint() == plain->sizeHint(), when);
            };
            same("at first");
            window.setStyleSheet(u"QScrollBar:vertical { width: 17px; } QScrollBar:horizontal { height: 17px; }"_s);
            same("under a window's sheet");
            // The cast gives both pointers one type, which the list needs. This sheet matches
            // disabled bars only, so disabling them below changes the look without a new sheet.
            for (QScrollBar* bar : {static_cast<QScrollBar*>(kept), plain})
                bar->setStyleSheet(u"QScrollBar:disabled { width: 23px; height: 23px; }"_s);
            same("with a sheet of its own");
            for (QScrollBar* bar : {static_cast<QScrollBar*>(kept), plain})
                bar->setEnabled(false);
            same("disabled");
            // Undone on both bars, so that the next steps test the outer sheets alone.
            for (QScrollBar* bar : {static_cast<QScrollBar*>(kept), plain}) {
                bar->setEnabled(true);
                bar->setStyleSheet(QString());
            }
            window.setStyleSheet(QString());
            same("with no sheets but the application's");
            qApp->setStyleSheet(qApp->styleSheet() + u" QScrollBar:vertical { width: 21px; } QScrollBar:horizontal { height: 21px; }"_s);
            same("under a new application sheet");
            AppTheme::apply(*qApp);
            same("under the theme again");
            QWidget other;
            other.setStyleSheet(u"QScrollBar:vertical { width: 5px; } QScrollBar:horizontal { height: 5px; }"_s);
            // Only the parent changes here: the hint must follow the new window's 5 px although
            // nothing was set on the bar.
            for (QScrollBar* bar : {static_cast<QScrollBar*>(kept), plain})
                bar->setParent(&other);
            same("in another window");
            // The bars now belong to the other window. Deleting them first takes them out of it,
            // so it does not delete them again.
            delete kept;
            delete plain;
        }
    }
};

// Widgets and application style sheets need a full QApplication.
QTEST_MAIN(KeptHintScrollBarTest)
#include "tst_kept_hint_scroll_bar.moc"
