#include "core/engine/request_body.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vantel {

namespace {
// One value as compact JSON text: written inside a one-element array, then unwrapped.
QByteArray jsonText(const QJsonValue &value)
{
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}
} // namespace

QByteArray RequestBody::bytes() const
{
    QByteArray out("{");
    bool first = true;
    for (const auto &[key, value] : m_entries) {
        if (!first)
            out += ',';
        first = false;
        out += jsonText(QJsonValue(key));
        out += ':';
        out += jsonText(value.isUndefined() ? QJsonValue(QJsonValue::Null) : value);
    }
    out += '}';
    return out;
}

} // namespace vantel
