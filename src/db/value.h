#pragma once
// A dynamically typed database value: null, text, integer, float, date-time
// (platform::TDateTime days) or blob.
#include "platform/format.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <variant>

namespace db {

enum class FieldType { Unknown, String, Integer, Float, DateTime, Blob };

class Value {
public:
    Value() = default; // null
    static Value fromString(const QString &s);
    static Value fromInteger(qint64 v);
    static Value fromFloat(double v);
    static Value fromDateTime(platform::TDateTime v);
    static Value fromBlob(const QByteArray &b);

    FieldType type() const;      // Unknown for null
    bool isNull() const { return m_v.index() == 0; }

    // Conversions as the platform makes them; a null gives "", 0, 0.0.
    // Text of a float uses FloatToStr, of a date-time DateTimeToStr (module settings).
    QString asString() const;
    qint64 asInteger() const;     // throws EConvertError for text that is no number
    double asFloat() const;       // idem
    platform::TDateTime asDateTime() const;
    QByteArray asBlob() const;
    QVariant toVariant() const;   // null -> invalid QVariant; date-time -> QDateTime

    bool operator==(const Value &o) const { return m_v == o.m_v; }

private:
    struct DateTime { double days; bool operator==(const DateTime &o) const { return days == o.days; } };
    std::variant<std::monostate, QString, qint64, double, DateTime, QByteArray> m_v;
};

} // namespace db
