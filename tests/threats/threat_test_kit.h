#pragma once
// What the threats and quarantine tests share: setting the stand-in's lists, reading the toasts of a window
// and answering the question dialogs.

#include "kit/widgets/vantel_toast.h"
#include "kit/page/card_kit.h"
#include "test_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace kit_test {

// A client that can also set the stand-in's threat, history, trusted and quarantine lists.
struct Seeder : vantel::EngineClient
{
    using EngineClient::EngineClient;
    QCoro::Task<QJsonValue> put(QJsonObject lists)
    {
        return send("PUT", QStringLiteral("/standin/threats"), lists);
    }
};

inline void seed(const QUrl &base, const QJsonObject &lists)
{
    Seeder seeder(base);
    testing::await(seeder.put(lists));
}

inline QJsonObject threat(const QString &id, const QString &path, bool malicious = true,
                          std::optional<QString> name = QStringLiteral("EICAR-Test-File"))
{
    QJsonObject t{
        {QStringLiteral("id"), id},
        {QStringLiteral("path"), path},
        {QStringLiteral("verdict"), malicious ? QStringLiteral("malicious") : QStringLiteral("suspicious")},
        {QStringLiteral("sha256"), QString(64, QLatin1Char('a'))},
        {QStringLiteral("found_at"), QStringLiteral("2026-03-07T09:05:00")},
        {QStringLiteral("source"), QStringLiteral("realtime")},
        {QStringLiteral("result"), QJsonObject{}}};
    if (name)
        t.insert(QStringLiteral("name"), *name);
    return t;
}

struct Toast
{
    QString title;
    QString message;
    vantel::ToastKind kind;
};

// Records every toast the window of a widget shows, in order.
class ToastLog : public QObject
{
public:
    explicit ToastLog(QWidget *widget)
    {
        vantel::ToastHost::setTimings(4000, 0);
        connect(vantel::ToastHost::of(widget), &vantel::ToastHost::shown, this,
                [this](vantel::ToastCard *card) {
                    toasts.append({card->title(), card->message(), card->kind()});
                });
    }
    QList<Toast> toasts;
    QStringList messages() const
    {
        QStringList out;
        for (const Toast &t : toasts)
            out << t.message;
        return out;
    }
};

// The question dialog open over the window of a widget, once it shows.
inline vantel::cards::ConfirmDialog *openDialog(QWidget *widget)
{
    vantel::cards::ConfirmDialog *found = nullptr;
    auto look = [&] {
        for (auto *d : widget->window()->findChildren<vantel::cards::ConfirmDialog *>())
            if (d->isVisible())
                found = d;
        return found != nullptr;
    };
    [&] { QTRY_VERIFY_WITH_TIMEOUT(look(), 5000); }();
    return found;
}

enum class Answer
{
    Yes,
    Cancel,
    Close
};

// Answers the open dialog and returns its title and text.
inline QPair<QString, QString> answer(QWidget *widget, Answer how, bool *danger = nullptr)
{
    vantel::cards::ConfirmDialog *d = openDialog(widget);
    if (!d)
        return {};
    const QPair<QString, QString> shown{d->title(), d->text()};
    if (danger)
        *danger = d->actionButton()->ink() == vantel::cards::Ink::Danger;
    if (how == Answer::Yes)
        d->actionButton()->click();
    else if (how == Answer::Cancel)
        d->cancelButton()->click();
    else
        d->close();
    return shown;
}

} // namespace kit_test
