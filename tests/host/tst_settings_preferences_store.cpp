/*
 * Checks that strings put into SettingsPreferencesStore come back unchanged, are visible to
 * another reader at once and are gone after removal. The fixture first points XDG_CONFIG_HOME at a
 * temporary directory, which has to happen before any QSettings is created. The data-driven test
 * then reads each write and removal twice: through the store, and through a separate QSettings
 * opened under the same names.
 */
#include "platform/settings_preferences_store.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace qv;

class TestSettingsPreferencesStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // Before the first QSettings: the user's own settings stay untouched.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    }

    void valuesAreWrittenThroughAtOnce_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("zoom") << QStringLiteral("desktop_zoom_percent") << QStringLiteral("125");
        QTest::newRow("json record") << QStringLiteral("study_keyboard_v1_64f0a1")
                                     << QStringLiteral("{\"typing\":true,\"keys\":[\"a\",\"b\"],\"region\":\"海外\"}");
        // In the INI format of QSettings a comma separates list items and a leading @ marks an
        // encoded type, so this row and the next have to survive as plain strings.
        QTest::newRow("list-like") << QStringLiteral("list_like") << QStringLiteral("a, b, c");
        QTest::newRow("at sign") << QStringLiteral("at_sign") << QStringLiteral("@Variant(x)");
        // An empty value still counts as stored: the store has to give an empty string, not
        // std::nullopt.
        QTest::newRow("empty") << QStringLiteral("empty") << QString();
    }
    void valuesAreWrittenThroughAtOnce()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        SettingsPreferencesStore store;
        QCOMPARE(store.value(key), std::nullopt);

        store.setValue(key, value);
        QCOMPARE(store.value(key), std::optional<QString>(value));
        // Another reader sees it at once: nothing waits for the program's exit.
        QCOMPARE(readBack(key), QVariant(value));

        store.remove(key);
        QCOMPARE(store.value(key), std::nullopt);
        // An invalid QVariant means that the key itself is gone, not merely emptied.
        QVERIFY(!readBack(key).isValid());
    }

    void storesUnderTheAppsName()
    {
        SettingsPreferencesStore store;
        store.setValue(QStringLiteral("desktop_zoom_percent"), QStringLiteral("150"));
        QVERIFY(QFile::exists(m_config.filePath(QStringLiteral("Quillavern/Quillavern.conf"))));
    }

private:
    static QVariant readBack(const QString& key)
    {
        QSettings other(QStringLiteral("Quillavern"), QStringLiteral("Quillavern"));
        return other.value(key);
    }

    QTemporaryDir m_config;
};

QTEST_GUILESS_MAIN(TestSettingsPreferencesStore)
#include "tst_settings_preferences_store.moc"
