// Long texts from a hostile engine: a megabyte-long error reaches the Protection page cut, and neither it nor a
// text block holding a megabyte of text stalls the event loop while the window lays out and paints.

#include "core/engine/status_controller.h"
#include "kit/widgets/text_block.h"
#include "features/dashboard/dashboard_page.h"
#include "features/dashboard/status_hero.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

using namespace vantel;
using namespace std::chrono_literals;

namespace {

// The longest time the event loop went without running a 5 ms timer.
class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            const qint64 now = m_clock.elapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_timer.start();
    }
    qint64 worstMs() const { return m_worst; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

// A few hundred milliseconds: far below the tens of seconds that laying out a long text again and again took,
// and above what a loaded machine or a sanitizer build needs for an ordinary layout.
// The longest the event loop may stand still: a few hundred milliseconds (before the mend a megabyte froze it for over a
// minute). Code built with the address sanitizer runs several times slower, so it gets more room.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kMaxStallMs = 2000;
#else
constexpr qint64 kMaxStallMs = 500;
#endif

} // namespace

class TestLongTexts : public QObject
{
    Q_OBJECT
private slots:
    void megabyteErrorReachesTheProtectionPageCut();
    void textBlockWithAMegabyteStaysResponsive();
};

void TestLongTexts::megabyteErrorReachesTheProtectionPageCut()
{
    testing::EngineFixture f;
    const QString detail = QStringLiteral("The engine says: ") + QString(1024 * 1024, QLatin1Char('w'));
    f.engine->setHook("GET", QStringLiteral("/status"), standin::Hook{0, standin::Reply::error(500, detail), -1});
    StatusController controller(f.client.get());
    controller.setEngineStarter([]() -> QCoro::Task<bool> { co_return true; });
    controller.setIntervals(1h, 1h, 1h);
    DashboardPage page(&controller, [](const QString &) {}, [] {}, [](int) {});
    page.resize(996, 716);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QTest::qWait(300); // the page's first layout and fade-ins are not what is measured

    StallMeter meter;
    testing::await(controller.boot());
    QTest::qWait(300);
    for (int width : {700, 996, 520, 996}) {
        page.resize(width, 716);
        QTest::qWait(60);
    }
    QVERIFY2(meter.worstMs() < kMaxStallMs, QByteArray::number(meter.worstMs()).constData());
    qInfo("longest stall on the page: %lld ms", meter.worstMs());

    const QString shown = page.hero()->detailLabel()->text();
    QVERIFY2(shown.size() <= 320, QByteArray::number(shown.size()).constData());
    QVERIFY(shown.startsWith(QStringLiteral("The engine says: www")));
    QVERIFY(shown.endsWith(QChar(0x2026) + QStringLiteral(" (500)")));
    QCOMPARE(page.hero()->headlineLabel()->text(), QStringLiteral("Vantel can't read the protection status"));
}

void TestLongTexts::textBlockWithAMegabyteStaysResponsive()
{
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // Words and one long run without a break, as an engine might send.
    QString text;
    while (text.size() < 512 * 1024)
        text += QStringLiteral("word another longer-word ");
    text += QString(512 * 1024, QLatin1Char('x'));
    auto *block = new TextBlock(text);
    column->addWidget(block);
    column->addStretch(1);
    window.resize(700, 500);

    StallMeter meter;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (int width : {300, 700, 420, 999, 640}) {
        window.resize(width, 500);
        QTest::qWait(40);
    }
    block->setMaxLines(3);
    QTest::qWait(40);
    block->setMaxLines(0);
    block->setText(text + QStringLiteral("!"));
    QTest::qWait(100);
    QVERIFY2(meter.worstMs() < kMaxStallMs, QByteArray::number(meter.worstMs()).constData());

    // What is on show is cut, with an ellipsis.
    const QStringList lines = block->linesAt(640);
    const QString joined = lines.join(QString());
    QVERIFY(joined.size() <= TextBlock::kMaxShown + 1);
    QVERIFY(joined.endsWith(QChar(0x2026)));
    // The height asked at one width again is the one laid out before.
    QCOMPARE(block->heightForWidth(640), block->heightForWidth(640));
}

QTEST_MAIN(TestLongTexts)
#include "tst_long_texts.moc"
