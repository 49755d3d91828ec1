#pragma once
// What the junk cleaner holds and works out: the categories of the last scan (largest first) and the person's
// choice of whole categories and single parts, the tick state and selected size of each category, the clean
// request made from the choice, the list after a clean, and the sentence that sums a clean up.

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vantel::junk {

enum class Tick
{
    Off,
    Partly,
    On
};

// Reading a category or part: numbers as whole bytes, texts as they stand.
qint64 bytesOf(const QJsonObject &entry);
QString keyOf(const QJsonObject &category);
QString idOf(const QJsonObject &part);
QString textOf(const QJsonObject &entry, const QString &key);
// The app that holds a part; empty when it is free.
QString blockerOf(const QJsonObject &part);

// The categories of a scan answer: entries that are maps and hold more than 0 bytes, largest first (equal
// sizes keep the engine's order). Entries of any other kind are dropped.
QList<QJsonObject> categoriesOf(const QJsonArray &answer);
// A category's parts (entries that are not maps dropped), and those no app holds.
QList<QJsonObject> partsOf(const QJsonObject &category);
QList<QJsonObject> freePartsOf(const QJsonObject &category);
bool hasParts(const QJsonObject &category);
int morePartsOf(const QJsonObject &category);

// The person's choice.
struct Selection
{
    QHash<QString, QSet<QString>> chosenParts; // categories with parts: the ticked part ids
    QSet<QString> wholeTicked;                 // categories without parts that are ticked

    bool operator==(const Selection &) const = default;
};

Tick tickOf(const QJsonObject &category, const Selection &selection);
qint64 selectedOf(const QJsonObject &category, const Selection &selection);
qint64 foundTotal(const QList<QJsonObject> &categories);
qint64 selectedTotal(const QList<QJsonObject> &categories, const Selection &selection);
qint64 largestOf(const QList<QJsonObject> &categories);

// The choice after a scan: every category whose "default_on" is not false with all its free parts; nothing
// after a clean.
Selection defaultSelection(const QList<QJsonObject> &categories, bool afterClean);

// The tick box of a category: on gives none of its parts, off or partly all its free parts.
void toggleCategory(const QJsonObject &category, Selection &selection);
void togglePart(const QString &key, const QString &id, Selection &selection);
void selectAll(const QJsonObject &category, Selection &selection);
void selectNone(const QJsonObject &category, Selection &selection);

// The note under a category's name: which kind and its text (empty for the plain size).
struct Note
{
    enum Kind
    {
        Size,
        InUse,
        Partly
    } kind = Size;
    QString text;
};
Note noteOf(const QJsonObject &category, const Selection &selection);

// The clean request made from the choice.
struct CleanRequest
{
    QList<QJsonObject> selected; // in list order
    QStringList keys;
    QJsonObject parts; // key -> list of part ids; empty means "parts" is not sent
    bool installers = false;
};
CleanRequest cleanRequestOf(const QList<QJsonObject> &categories, const Selection &selection);

// A category without the given parts: their sizes taken off, no unlisted items left.
QJsonObject without(const QJsonObject &category, const QSet<QString> &ids);
// The list as it stands right after a clean of the given keys, before the engine's fresh list.
QList<QJsonObject> afterClean(const QList<QJsonObject> &categories, const QStringList &cleaned,
                              const Selection &selection);

// The sentence that sums up a clean's answer.
QString cleanSummary(const QJsonObject &answer, bool installers);

} // namespace vantel::junk
