#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>
#include <stdexcept>

namespace vantel::json {

// Raised by a document's fromJson when a required key is missing or a key holds another kind than it must.
class TypeError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Decodes JSON text of any kind at the top, scalars included. Nothing when the text is not one JSON value.
std::optional<QJsonValue> decode(const QByteArray &utf8);

// Compact JSON text of an object, as every request body is sent.
QByteArray encode(const QJsonObject &object);

// The text form of a value as a person would read it: text as it stands, numbers without a trailing ".0",
// lists and maps as compact JSON.
QString textOf(const QJsonValue &value);

} // namespace vantel::json
