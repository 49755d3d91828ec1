#pragma once
// What the dashboard card tests share: the toasts a window showed, the engine's log of requests as text, the
// open yes-or-no dialog, and the texts on show.

#include "kit/widgets/glass_panel.h"
#include "kit/widgets/vantel_toast.h"
#include "kit/page/card_kit.h"
#include "standin_engine.h"
#include "test_support.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

namespace cardtest {

struct ShownToast
{
    vantel::ToastKind kind;
    QString title;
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
                             log->append({card->kind(), card->title(), card->message()});
                             // The next toast shows at once.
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

// The yes-or-no dialog open over the window of a widget, once it shows.
inline vantel::cards::ConfirmDialog *openDialog(QWidget *widget)
{
    vantel::cards::ConfirmDialog *dialog = nullptr;
    const auto find = [&] {
        for (auto *d : widget->window()->findChildren<vantel::cards::ConfirmDialog *>())
            if (d->isVisible())
                dialog = d;
        return dialog != nullptr;
    };
    if (!QTest::qWaitFor(find, 5000))
        return nullptr;
    return dialog;
}

// The texts of the visible labels with an object name, in layout order.
inline QStringList texts(const QWidget *root, const QString &objectName)
{
    QStringList out;
    for (const QLabel *l : root->findChildren<QLabel *>(objectName))
        if (l->isVisibleTo(root->window()))
            out << l->text();
    return out;
}

// Every label shows its text as plain text.
inline bool allPlain(const QWidget *root)
{
    for (const QLabel *l : root->findChildren<QLabel *>())
        if (l->textFormat() != Qt::PlainText)
            return false;
    return true;
}

inline QStringList buttonLabels(const QWidget *root, const QString &objectName = {})
{
    QStringList out;
    for (const auto *b : root->findChildren<vantel::cards::ActionButton *>(objectName))
        if (b->isVisibleTo(root->window()))
            out << b->shownLabel();
    return out;
}

} // namespace cardtest
