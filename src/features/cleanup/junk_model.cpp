/*
 * Turns a scan answer in JSON into a sorted category list and, with the ticks in a Selection, into
 * everything derived from the two. The path runs from categoriesOf to defaultSelection, then
 * through the toggles, which change only the Selection, to tickOf, on which the sizes, notes and
 * clean request rest. A category with parts has its state in chosenParts and one without in
 * wholeTicked, so hasParts decides which is read or written. No state is kept here: the caller
 * holds list and Selection and must pass a matching pair.
 */
#include "features/cleanup/junk_model.h"

#include "core/engine/json_value.h"
#include "core/format/format.h"

#include <algorithm>
#include <cmath>

namespace vantel::junk {

namespace {
// A byte count as a whole number; anything but a number counts as none.
qint64 wholeBytes(const QJsonValue &value)
{
    return value.isDouble() ? qint64(std::llround(value.toDouble())) : 0;
}
} // namespace

qint64 bytesOf(const QJsonObject &entry)
{
    return wholeBytes(entry.value(QStringLiteral("bytes")));
}

QString textOf(const QJsonObject &entry, const QString &key)
{
    const QJsonValue value = entry.value(key);
    // A missing or null value reads as empty text, so a part whose "blocked_by" is null or left
    // out counts as free.
    return value.isUndefined() || value.isNull() ? QString() : json::textOf(value);
}

QString keyOf(const QJsonObject &category)
{
    return textOf(category, QStringLiteral("key"));
}

QString idOf(const QJsonObject &part)
{
    return textOf(part, QStringLiteral("id"));
}

QString blockerOf(const QJsonObject &part)
{
    return textOf(part, QStringLiteral("blocked_by"));
}

QList<QJsonObject> categoriesOf(const QJsonArray &answer)
{
    QList<QJsonObject> out;
    for (const QJsonValue &entry : answer)
        if (entry.isObject() && bytesOf(entry.toObject()) > 0)
            out.append(entry.toObject());
    // The comparison must stay strict: with >= equal sizes would each sort before the other, which
    // std::stable_sort does not allow.
    std::stable_sort(out.begin(), out.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return bytesOf(a) > bytesOf(b); });
    return out;
}

QList<QJsonObject> partsOf(const QJsonObject &category)
{
    QList<QJsonObject> out;
    // Without a "parts" array, toArray gives an empty one, and the category is then handled as a
    // whole.
    for (const QJsonValue &entry : category.value(QStringLiteral("parts")).toArray())
        if (entry.isObject())
            out.append(entry.toObject());
    return out;
}

QList<QJsonObject> freePartsOf(const QJsonObject &category)
{
    QList<QJsonObject> out;
    for (const QJsonObject &part : partsOf(category))
        if (blockerOf(part).isEmpty())
            out.append(part);
    return out;
}

bool hasParts(const QJsonObject &category)
{
    return !partsOf(category).isEmpty();
}

int morePartsOf(const QJsonObject &category)
{
    const QJsonValue value = category.value(QStringLiteral("more_parts"));
    return value.isDouble() ? int(value.toDouble()) : 0;
}

Tick tickOf(const QJsonObject &category, const Selection &selection)
{
    const QString key = keyOf(category);
    if (!hasParts(category))
        return selection.wholeTicked.contains(key) ? Tick::On : Tick::Off;
    // Compares counts, not ids, so chosenParts must hold only ids of free parts. With 5 parts of
    // which 2 are blocked, 3 chosen ids give On and 2 give Partly. When all parts are blocked
    // nothing can be chosen and the tick stays Off.
    const qsizetype n = selection.chosenParts.value(key).size();
    if (n == 0)
        return Tick::Off;
    return n < freePartsOf(category).size() ? Tick::Partly : Tick::On;
}

qint64 selectedOf(const QJsonObject &category, const Selection &selection)
{
    const Tick tick = tickOf(category, selection);
    const QList<QJsonObject> parts = partsOf(category);
    if (parts.isEmpty())
        return tick == Tick::On ? bytesOf(category) : 0;
    const QSet<QString> chosen = selection.chosenParts.value(keyOf(category));
    qint64 sum = 0;
    qint64 listed = 0;
    for (const QJsonObject &part : parts) {
        listed += bytesOf(part);
        if (chosen.contains(idOf(part)))
            sum += bytesOf(part);
    }
    // Bytes outside the listed parts count only when every part is free and ticked, the same case
    // in which cleanRequestOf names no ids and so asks for the whole category. With 100 bytes in
    // all, 70 listed and more_parts at 3, a full tick gives 70 + 30 = 100; with one part blocked
    // only the chosen parts count. The max keeps the sum from shrinking when the parts add up to
    // more than the category.
    if (morePartsOf(category) > 0 && tick == Tick::On && freePartsOf(category).size() == parts.size())
        sum += std::max<qint64>(0, bytesOf(category) - listed);
    return sum;
}

qint64 foundTotal(const QList<QJsonObject> &categories)
{
    qint64 total = 0;
    for (const QJsonObject &c : categories)
        total += bytesOf(c);
    return total;
}

qint64 selectedTotal(const QList<QJsonObject> &categories, const Selection &selection)
{
    qint64 total = 0;
    for (const QJsonObject &c : categories)
        total += selectedOf(c, selection);
    return total;
}

qint64 largestOf(const QList<QJsonObject> &categories)
{
    // Starts at 1 so that an empty list still gives a value that can be divided by.
    qint64 largest = 1;
    for (const QJsonObject &c : categories)
        largest = std::max(largest, bytesOf(c));
    return largest;
}

namespace {
QSet<QString> freeIds(const QJsonObject &category)
{
    QSet<QString> ids;
    for (const QJsonObject &part : freePartsOf(category))
        ids.insert(idOf(part));
    return ids;
}
} // namespace

Selection defaultSelection(const QList<QJsonObject> &categories, bool afterClean)
{
    Selection selection;
    for (const QJsonObject &c : categories) {
        // Only a literal false turns a category off; a missing or null "default_on" leaves it
        // ticked.
        const bool on = !afterClean && c.value(QStringLiteral("default_on")) != QJsonValue(false);
        // A category with parts gets an entry even when off. Unticking elsewhere also leaves an
        // empty set behind, so two selections with the same ticks compare equal.
        if (hasParts(c))
            selection.chosenParts.insert(keyOf(c), on ? freeIds(c) : QSet<QString>());
        else if (on)
            selection.wholeTicked.insert(keyOf(c));
    }
    return selection;
}

void toggleCategory(const QJsonObject &category, Selection &selection)
{
    const QString key = keyOf(category);
    if (!hasParts(category)) {
        // remove returns false when the key was not there, which makes this a toggle with one
        // lookup for the test and the removal.
        if (!selection.wholeTicked.remove(key))
            selection.wholeTicked.insert(key);
        return;
    }
    selection.chosenParts.insert(key, tickOf(category, selection) == Tick::On ? QSet<QString>()
                                                                              : freeIds(category));
}

void togglePart(const QString &key, const QString &id, Selection &selection)
{
    // The [] operator creates the set if the key has none yet. Neither key nor id is checked, so
    // the caller passes only parts that are free.
    QSet<QString> &chosen = selection.chosenParts[key];
    if (!chosen.remove(id))
        chosen.insert(id);
}

void selectAll(const QJsonObject &category, Selection &selection)
{
    selection.chosenParts.insert(keyOf(category), freeIds(category));
}

void selectNone(const QJsonObject &category, Selection &selection)
{
    selection.chosenParts.insert(keyOf(category), QSet<QString>());
}

Note noteOf(const QJsonObject &category, const Selection &selection)
{
    const QList<QJsonObject> parts = partsOf(category);
    // The first test is needed because a category without parts has no free parts either, yet
    // nothing holds it.
    if (!parts.isEmpty() && freePartsOf(category).isEmpty()) {
        QStringList apps;
        for (const QJsonObject &part : parts)
            if (!apps.contains(blockerOf(part)))
                apps << blockerOf(part);
        return {Note::InUse, formatBytes(double(bytesOf(category))) + QStringLiteral(" · quit ") +
                                 apps.join(QStringLiteral(", ")) + QStringLiteral(" to clean")};
    }
    if (tickOf(category, selection) == Tick::Partly)
        return {Note::Partly, formatBytes(double(selectedOf(category, selection))) + QStringLiteral(" of ") +
                                  formatBytes(double(bytesOf(category))) + QStringLiteral(" selected")};
    return {Note::Size, QString()};
}

CleanRequest cleanRequestOf(const QList<QJsonObject> &categories, const Selection &selection)
{
    CleanRequest request;
    for (const QJsonObject &c : categories) {
        const Tick tick = tickOf(c, selection);
        if (tick == Tick::Off)
            continue;
        request.selected.append(c);
        request.keys.append(keyOf(c));
        const QList<QJsonObject> parts = partsOf(c);
        // Ids are also listed for a full tick when some part is blocked: with 5 parts and 1
        // blocked, the 4 chosen ids are named so the blocked one stays out. With all parts free
        // and ticked the key alone stands for the category, unlisted items included.
        if (tick == Tick::Partly || (tick == Tick::On && freePartsOf(c).size() < parts.size())) {
            const QSet<QString> chosen = selection.chosenParts.value(keyOf(c));
            QJsonArray ids;
            // Walks the parts rather than the set, because QSet has no fixed order; the ids come
            // out in list order.
            for (const QJsonObject &part : parts)
                if (chosen.contains(idOf(part)))
                    ids.append(idOf(part));
            request.parts.insert(keyOf(c), ids);
        }
        if (c.value(QStringLiteral("to_bin")).toBool())
            request.installers = true;
    }
    return request;
}

QJsonObject without(const QJsonObject &category, const QSet<QString> &ids)
{
    QJsonObject out = category;
    QJsonArray kept;
    qint64 bytes = 0;
    for (const QJsonObject &part : partsOf(category)) {
        if (ids.contains(idOf(part)))
            continue;
        kept.append(part);
        bytes += bytesOf(part);
    }
    out.insert(QStringLiteral("parts"), kept);
    // The size is summed afresh from the kept parts instead of subtracted. From 100 bytes with
    // parts of 40 and 30, removing the 40 leaves 30, not 60, as the unlisted 30 go too.
    out.insert(QStringLiteral("bytes"), bytes);
    out.insert(QStringLiteral("more_parts"), 0);
    return out;
}

// Needs the selection the clean request was made from, so it must run before the ticks are reset.
QList<QJsonObject> afterClean(const QList<QJsonObject> &categories, const QStringList &cleaned,
                              const Selection &selection)
{
    QList<QJsonObject> out;
    for (const QJsonObject &c : categories) {
        const QString key = keyOf(c);
        if (!cleaned.contains(key)) {
            out.append(c);
            continue;
        }
        // A cleaned category without parts was taken whole, so nothing of it remains to list.
        if (!hasParts(c))
            continue;
        const QJsonObject rest = without(c, selection.chosenParts.value(key));
        if (bytesOf(rest) > 0)
            out.append(rest);
    }
    // The rests added above already hold bytes; this pass drops untouched categories that came in
    // with none.
    out.erase(std::remove_if(out.begin(), out.end(), [](const QJsonObject &c) { return bytesOf(c) <= 0; }),
              out.end());
    return out;
}

QString cleanSummary(const QJsonObject &answer, bool installers)
{
    const qint64 freed = wholeBytes(answer.value(QStringLiteral("freed_bytes")));
    QString text = QStringLiteral("Freed ") + formatBytes(double(freed)) + QLatin1Char('.');
    if (installers)
        text += QStringLiteral(" Installers went to the Trash, so you can still get them back.");
    const QJsonValue skipped = answer.value(QStringLiteral("skipped"));
    const qint64 n = skipped.isDouble() ? qint64(skipped.toDouble()) : 0;
    if (n >= 1)
        text += QStringLiteral(" %1 files were in use and were left alone.").arg(n);
    const QJsonValue blocked = answer.value(QStringLiteral("blocked_by"));
    // Anything but a filled array adds no sentence, so a missing "blocked_by" is fine here.
    if (blocked.isArray() && !blocked.toArray().isEmpty()) {
        QStringList apps;
        for (const QJsonValue &app : blocked.toArray())
            apps << json::textOf(app);
        text +=
            QStringLiteral(" Left for when you quit ") + apps.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    return text;
}

} // namespace vantel::junk
