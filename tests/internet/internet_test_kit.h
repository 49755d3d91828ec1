#pragma once
// What the internet security tests share: the page over a stand-in engine, the toasts its window showed, the
// engine's log of requests as text, and the dialog that opens over the window.

#include "core/engine/status_controller.h"
#include "features/internet/internet_page.h"
#include "kit/widgets/vantel_toast.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace nettest {

struct ShownToast
{
    vantel::ToastKind kind;
    QString message;
};

// Records every toast that the window of a widget shows.
class Toasts
{
public:
    explicit Toasts(QWidget *anyWidget)
    {
        vantel::ToastHost::setTimings(60000, 0);
        QObject::connect(vantel::ToastHost::of(anyWidget), &vantel::ToastHost::shown, &m_guard,
                         [log = m_log](vantel::ToastCard *card) {
                             log->append({card->kind(), card->message()});
                             vantel::ToastHost::of(card)->hideCurrent();
                         });
    }
    const QList<ShownToast> &log() const { return *m_log; }
    QStringList messages() const
    {
        QStringList out;
        for (const ShownToast &t : *m_log)
            out << t.message;
        return out;
    }

private:
    std::shared_ptr<QList<ShownToast>> m_log = std::make_shared<QList<ShownToast>>();
    QObject m_guard;
};

// "VERB path body" of every request the engine received, GETs only when asked for.
inline QStringList requests(const standin::Engine &engine, bool withGets = false)
{
    QStringList out;
    for (const standin::LoggedRequest &r : engine.requestLog()) {
        if (r.verb == "GET" && !withGets)
            continue;
        QString line = QString::fromLatin1(r.verb) + QLatin1Char(' ') + r.rawPath;
        if (!r.body.isEmpty())
            line += QLatin1Char(' ') + QString::fromUtf8(r.body);
        out << line;
    }
    return out;
}

// The visible dialog of a type over the window of a widget, once it shows.
template <class Dialog> Dialog *openDialog(QWidget *widget, int timeoutMs = 5000)
{
    Dialog *found = nullptr;
    const auto find = [&] {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Dialog *>(top); d && d->isVisible())
                found = d;
        for (auto *d : widget->window()->findChildren<Dialog *>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    };
    if (!QTest::qWaitFor(find, timeoutMs))
        return nullptr;
    return found;
}

// Every label shows its text as plain text.
inline bool allPlain(const QWidget *root)
{
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->textFormat() != Qt::PlainText)
            return false;
    return true;
}

// The page over a stand-in engine, with a first status document and its first load done.
struct PageFixture
{
    testing::EngineFixture f;
    vantel::StatusController controller{f.client.get()};
    std::unique_ptr<vantel::InternetSecurityPage> page;
    QList<QPair<QString, QStringList>> started; // what the process starter was asked to start
    bool startWorks = true;

    void make(bool withStatus = true)
    {
        if (withStatus)
            testing::await(controller.refresh());
        page = std::make_unique<vantel::InternetSecurityPage>(
            &controller, [this](const QString &program, const QStringList &args) {
                started.append({program, args});
                return startWorks;
            });
        page->resize(996, 716);
    }
    void makeAndLoad()
    {
        make();
        QSignalSpy loaded(page.get(), &vantel::InternetSecurityPage::loaded);
        page->show();
        QVERIFY(loaded.count() > 0 || loaded.wait(5000));
    }
    void reload() { testing::await(page->load()); }
};

} // namespace nettest
