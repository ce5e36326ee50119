/*
 * Checks with a real QFileDialog that choosing a file answers with its path and that cancelling
 * answers with no path. Each row writes a small file, starts the selector's task, finds the dialog
 * among the window's children and accepts or rejects it as a user would. Only then is the task run
 * to its end, because its answer depends on the dialog's.
 */
#include "platform/dialog_file_selector.h"

#include "support/run_task.h"

#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

class TestDialogFileSelector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answersWithTheChoice_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void answersWithTheChoice()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString image = dir.filePath(QStringLiteral("avatar.png"));
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("png");
        file.close();

        QMainWindow window;
        window.show();
        DialogFileSelector selector(&window);
        // The dialog is looked up straight after this call, before any event loop runs, so
        // chooseFile() has to open it before returning the task.
        auto task = selector.chooseFile(QStringLiteral("选择头像"), {QStringLiteral("Images (*.png *.jpg)")});

        // The panel is up over the window while the event loop goes on; the task waits for it.
        QFileDialog* dialog = window.findChild<QFileDialog*>();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("选择头像"));
        QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFile);
        dialog->setDirectory(dir.path());
        dialog->selectFile(image);
        if (accept)
            static_cast<QDialog*>(dialog)->accept(); // protected in QFileDialog, public in QDialog
        else
            dialog->reject();

        const auto outcome = test::runTask(std::move(task));
        QVERIFY(outcome.finished);
        QVERIFY(!outcome.error);
        // The outer optional is the task's result, the inner one the choice: cancelling is a
        // finished task whose value is nullopt.
        QCOMPARE(*outcome.value, accept ? std::optional<QString>(image) : std::nullopt);
        QTRY_VERIFY(!window.findChild<QFileDialog*>()); // the panel does not linger
    }
};

QTEST_MAIN(TestDialogFileSelector)
#include "tst_dialog_file_selector.moc"
