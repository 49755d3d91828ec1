#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace vantel {

// A request body whose keys go out in the order they were added (QJsonObject would sort them).
class RequestBody
{
public:
    RequestBody() = default;
    RequestBody(std::initializer_list<QPair<QString, QJsonValue>> entries) : m_entries(entries) {}

    RequestBody &add(const QString &key, const QJsonValue &value)
    {
        m_entries.append({key, value});
        return *this;
    }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // Compact JSON text, UTF-8.
    QByteArray bytes() const;

private:
    QList<QPair<QString, QJsonValue>> m_entries;
};

} // namespace vantel
