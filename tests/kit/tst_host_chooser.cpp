// The kit's file chooser through the host's open panels: answers at once or later, a panel dropped without an
// answer, what the panel is asked, and the test chooser taking precedence.

#include "kit/page/file_chooser.h"
#include "platform/host_services.h"
#include "test_support.h"

#include <QTimer>
#include <QWidget>

using namespace vantel;
using cards::ChooseKind;

namespace {

// Drives choosePaths() against a fake host panel and checks both the paths that come back and the
// request that went out. The fake records each call and its options, then hands over its preset
// answer immediately, after 30 ms or not at all, as its mode says. answers() sets mode and answer
// before the call and reads the records after the wait; testChooserWins() installs a chooser of
// its own and expects the records to stay empty.
class Panels : public host::FileSelection
{
public:
    enum class Mode
    {
        // The callback runs before the open call has returned, so the code waiting for it must
        // cope with an answer that is already there.
        AtOnce,
        Later,
        Dropped
    };
    Mode mode = Mode::AtOnce;
    QStringList answer;
    QList<Options> asked;
    // Filled by openFiles() only, so it stays empty after a folder request, while asked grows with
    // both.
    QList<bool> multiple;
    QStringList calls;

    void openFiles(QWidget *, const Options &options, bool many, Done done) override
    {
        calls << QStringLiteral("files");
        multiple << many;
        reply(options, std::move(done));
    }
    void chooseFolder(QWidget *, const Options &options, Done done) override
    {
        calls << QStringLiteral("folder");
        reply(options, std::move(done));
    }

private:
    // Takes the callback by value: when it isn't passed on, it is destroyed on return, and that is
    // how a dropped panel looks to the caller.
    void reply(const Options &options, Done done)
    {
        asked << options;
        switch (mode) {
        case Mode::AtOnce:
            done(answer);
            break;
        case Mode::Later:
            // The callback and the paths are copied into the timer's function, so it doesn't reach
            // back into this object when it fires.
            QTimer::singleShot(30, [done, paths = answer] { done(paths); });
            break;
        case Mode::Dropped:
            break; // the callback goes away unanswered
        }
    }
};

} // namespace

class TestHostChooser : public QObject
{
    Q_OBJECT

private slots:
    void answers_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("answer");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("call");
        // The second path goes up and down again and must come out cleaned as /Users/sam/b.zip.
        const QStringList two{"/Users/sam/a.docx", "/Users/sam/../sam/b.zip"};
        QTest::newRow("file at once") << int(Panels::Mode::AtOnce) << int(ChooseKind::File)
                                      << QStringList{"/Users/sam/a.docx"} << QStringList{"/Users/sam/a.docx"}
                                      << "files";
        QTest::newRow("files later, cleaned") << int(Panels::Mode::Later) << int(ChooseKind::Files) << two
                                              << QStringList{"/Users/sam/a.docx", "/Users/sam/b.zip"} << "files";
        // "Documents" is relative and is left out, while the absolute "/Volumes/B" in the same
        // answer is kept.
        QTest::newRow("folder, relative dropped")
            << int(Panels::Mode::AtOnce) << int(ChooseKind::Folder) << QStringList{"Documents", "/Volumes/B"}
            << QStringList{"/Volumes/B"} << "folder";
        QTest::newRow("cancelled") << int(Panels::Mode::Later) << int(ChooseKind::File) << QStringList{}
                                   << QStringList{} << "files";
        // "/x" is set but never delivered, so the result is empty; the wait must still end
        // although nobody calls back.
        QTest::newRow("panel dropped") << int(Panels::Mode::Dropped) << int(ChooseKind::Folder)
                                       << QStringList{"/x"} << QStringList{} << "folder";
    }
    void answers()
    {
        QFETCH(int, mode);
        QFETCH(int, kind);
        Panels panels;
        panels.mode = Panels::Mode(mode);
        QFETCH(QStringList, answer);
        panels.answer = answer;
        QWidget parent;
        cards::ChooseOptions options;
        options.confirmLabel = QStringLiteral("Repair");
        options.startFolder = QStringLiteral("/Users/sam");
        options.filterLabel = QStringLiteral("Pictures");
        options.extensions = {QStringLiteral("png")};
        const QStringList chosen =
            testing::await(cards::choosePaths(&panels, &parent, ChooseKind(kind), options));
        QTEST(chosen, "chosen");
        QFETCH(QString, call);
        // Exactly one panel of the right kind was opened. This also guards the first() calls
        // below, which need a recorded request.
        QCOMPARE(panels.calls, QStringList{call});
        QCOMPARE(panels.asked.first().confirmLabel, QString("Repair"));
        // The start folder goes to the host under another field name, initialDirectory.
        QCOMPARE(panels.asked.first().initialDirectory, QString("/Users/sam"));
        QCOMPARE(panels.asked.first().filterLabel, QString("Pictures"));
        QCOMPARE(panels.asked.first().extensions, QStringList{"png"});
        // A folder request records no flag, so first() may be read only after a file request.
        if (call == QLatin1String("files"))
            QCOMPARE(panels.multiple.first(), ChooseKind(kind) == ChooseKind::Files);
    }

    void testChooserWins()
    {
        Panels panels;
        cards::setChooserForTests([](ChooseKind, const cards::ChooseOptions &) {
            return QStringList{QStringLiteral("/from/test")};
        });
        QCOMPARE(testing::await(cards::choosePaths(&panels, nullptr, ChooseKind::File, {})),
                 QStringList{"/from/test"});
        QVERIFY(panels.calls.isEmpty());
        // An empty function removes the test chooser, so later calls go to the panels again.
        cards::setChooserForTests({});
    }
};

// Needs the full widget application, since answers() creates a QWidget as the parent.
QTEST_MAIN(TestHostChooser)
#include "tst_host_chooser.moc"
