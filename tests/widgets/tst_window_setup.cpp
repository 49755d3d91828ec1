#include "core/crash_log.h"
#include "core/engine/engine_client.h"
#include "kit/widgets/window_setup.h"
#include "fake_windows.h"
#include "test_support.h"

#include <QFile>
#include <QScopeGuard>
#include <QTest>

using namespace vantel;
using ScreenDisplay = host::ScreenInfo::Display;

namespace {

// A primary display with a menu bar and a larger second display to its right.
fakes::Screens twoDisplays(QPoint pointer)
{
    fakes::Screens s;
    s.displays = {ScreenDisplay{QRect(0, 0, 1920, 1080), QRect(0, 25, 1920, 1055), 1.0},
                  ScreenDisplay{QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1400), 2.0}};
    s.pointer = pointer;
    return s;
}

QString errorLog()
{
    QFile f(EngineClient::dataDir() + QStringLiteral("/app-errors.log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestWindowSetup : public QObject
{
    Q_OBJECT

private slots:
    void bringsAnyWindowBackToANormalCentredWindow()
    {
        fakes::Windows windows;
        // The set-up shows the window from the event loop: run that while this window manager still exists.
        const auto flush = qScopeGuard([] { QCoreApplication::processEvents(); });
        windows.fullScreen = windows.maximized = windows.minimized = true;
        windows.maximized = true;
        const fakes::Screens screens = twoDisplays({2500, 700});
        testing::await(setUpDesktopWindow(windows, screens));
        // Windows report maximised until the platform tells otherwise; the fake keeps saying so.
        const QStringList applied = {QStringLiteral("hide title bar"), QStringLiteral("leave full screen"),
                                     QStringLiteral("unmaximize"),     QStringLiteral("restore"),
                                     QStringLiteral("size 1240x800"),  QStringLiteral("position 2580,300"),
                                     QStringLiteral("minimum 1000x660"), QStringLiteral("title Vantel Antivirus")};
        QCOMPARE(windows.journal, applied);
        // Shown and focused afterwards, without the caller waiting for it.
        QCoreApplication::processEvents();
        QCOMPARE(windows.journal.mid(applied.size()), (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
    }

    void skipsWhatIsAlreadyNormal()
    {
        fakes::Windows windows;
        // The set-up shows the window from the event loop: run that while this window manager still exists.
        const auto flush = qScopeGuard([] { QCoreApplication::processEvents(); });
        const fakes::Screens screens = twoDisplays({100, 100});
        testing::await(setUpDesktopWindow(windows, screens));
        QCOMPARE(windows.journal,
                 (QStringList{QStringLiteral("hide title bar"), QStringLiteral("size 1240x800"),
                              QStringLiteral("position 340,152"), QStringLiteral("minimum 1000x660"),
                              QStringLiteral("title Vantel Antivirus")}));
    }

    void centresOnTheDisplayUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<bool>("visibleKnown");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("second display") << QPoint(2500, 700) << true << QPoint(2580, 300);
        QTest::newRow("primary display") << QPoint(10, 10) << true << QPoint(340, 152);
        QTest::newRow("left edge of the second") << QPoint(1920, 0) << true << QPoint(2580, 300);
        QTest::newRow("under no display: primary") << QPoint(-50, 5000) << true << QPoint(340, 152);
        QTest::newRow("visible area unknown") << QPoint(2500, 700) << false << QPoint(660, 320);
    }

    void centresOnTheDisplayUnderThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(bool, visibleKnown);
        QFETCH(QPoint, expected);
        fakes::Screens screens = twoDisplays(pointer);
        if (!visibleKnown)
            for (ScreenDisplay &d : screens.displays)
                d.visibleFrame = QRect();
        QCOMPARE(centredPosition(screens, QSize(1240, 800)), std::optional<QPoint>(expected));
    }

    void noDisplayLeavesThePositionAlone()
    {
        fakes::Windows windows;
        // The set-up shows the window from the event loop: run that while this window manager still exists.
        const auto flush = qScopeGuard([] { QCoreApplication::processEvents(); });
        const fakes::Screens none;
        testing::await(setUpDesktopWindow(windows, none));
        QVERIFY(!windows.journal.join(QLatin1Char('|')).contains(QLatin1String("position")));
        QVERIFY(windows.journal.contains(QStringLiteral("title Vantel Antivirus")));
    }

    void aRefusedOptionIsRecordedOnceUnderWindow()
    {
        testing::DataHome home;
        CrashLog::forgetLast();
        fakes::Windows windows;
        // The set-up shows the window from the event loop: run that while this window manager still exists.
        const auto flush = qScopeGuard([] { QCoreApplication::processEvents(); });
        windows.refuse = QStringLiteral("minimum");
        const fakes::Screens screens = twoDisplays({10, 10});
        QCOMPARE(testing::await(setUpDesktopWindowOrRecord(windows, screens)), false);
        // The options after the refused one are not applied, but the window is still shown and focused.
        QCOMPARE(windows.journal.last(), QStringLiteral("position 340,152"));
        QCoreApplication::processEvents();
        QCOMPARE(windows.journal.mid(windows.journal.size() - 2), (QStringList{QStringLiteral("show"), QStringLiteral("focus")}));
        const QString log = errorLog();
        QCOMPARE(log.count(QStringLiteral(" window: ")), 1);
        QVERIFY(log.contains(QStringLiteral(" window: the window refused: minimum 1000x660\n")));
        QCOMPARE(log.count(QStringLiteral(": the window refused")), 1);
    }

    void theStartUpFormAppliesEverythingWhenNothingIsRefused()
    {
        testing::DataHome home;
        fakes::Windows windows;
        // The set-up shows the window from the event loop: run that while this window manager still exists.
        const auto flush = qScopeGuard([] { QCoreApplication::processEvents(); });
        const fakes::Screens screens = twoDisplays({10, 10});
        QCOMPARE(testing::await(setUpDesktopWindowOrRecord(windows, screens)), true);
        QVERIFY(errorLog().isEmpty());
    }
};

QTEST_MAIN(TestWindowSetup)
#include "tst_window_setup.moc"
