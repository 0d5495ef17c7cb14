// Value: the conversions a field or parameter makes between its stored form and
// what a caller asks for, following the platform's rules (text of numbers and
// dates through the module's format settings).
#include "db/value.h"
#include "platform/exceptions.h"
#include <cmath>

namespace db {

Value Value::fromString(const QString &s) { Value v; v.m_v = s; return v; }
Value Value::fromInteger(qint64 i) { Value v; v.m_v = i; return v; }
Value Value::fromFloat(double d) { Value v; v.m_v = d; return v; }
Value Value::fromDateTime(platform::TDateTime d) { Value v; v.m_v = DateTime{d}; return v; }
Value Value::fromBlob(const QByteArray &b) { Value v; v.m_v = b; return v; }

FieldType Value::type() const
{
    switch (m_v.index()) {
    case 1: return FieldType::String;
    case 2: return FieldType::Integer;
    case 3: return FieldType::Float;
    case 4: return FieldType::DateTime;
    case 5: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

QString Value::asString() const
{
    switch (m_v.index()) {
    case 1: return std::get<QString>(m_v);
    case 2: return QString::number(std::get<qint64>(m_v));
    case 3: return platform::FloatToStr(std::get<double>(m_v));
    case 4: return platform::DateTimeToStr(std::get<DateTime>(m_v).days);
    case 5: return QString::fromUtf8(std::get<QByteArray>(m_v));
    default: return {};
    }
}

static qint64 roundToInteger(double d)
{
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(d));
    return std::llround(d);
}

qint64 Value::asInteger() const
{
    switch (m_v.index()) {
    case 1: {
        const QString s = std::get<QString>(m_v).trimmed();
        qint64 i = 0;
        if (platform::TryStrToInt(s, i))
            return i;
        double d = 0;
        if (platform::TryStrToFloat(s, d))
            return roundToInteger(d);
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    }
    case 2: return std::get<qint64>(m_v);
    case 3: return roundToInteger(std::get<double>(m_v));
    case 4: return roundToInteger(std::get<DateTime>(m_v).days);
    case 5: throw platform::EConvertError(QStringLiteral("A binary value is not an integer"));
    default: return 0;
    }
}

double Value::asFloat() const
{
    switch (m_v.index()) {
    case 1: {
        const QString s = std::get<QString>(m_v).trimmed();
        double d = 0;
        if (platform::TryStrToFloat(s, d))
            return d;
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    }
    case 2: return double(std::get<qint64>(m_v));
    case 3: return std::get<double>(m_v);
    case 4: return std::get<DateTime>(m_v).days;
    case 5: throw platform::EConvertError(QStringLiteral("A binary value is not a number"));
    default: return 0.0;
    }
}

platform::TDateTime Value::asDateTime() const
{
    switch (m_v.index()) {
    case 1: {
        const QString s = std::get<QString>(m_v).trimmed();
        platform::TDateTime d = 0;
        if (platform::TryStrToDate(s, d))
            return d;
        throw platform::EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
    }
    case 2: return double(std::get<qint64>(m_v));
    case 3: return std::get<double>(m_v);
    case 4: return std::get<DateTime>(m_v).days;
    case 5: throw platform::EConvertError(QStringLiteral("A binary value is not a date"));
    default: return 0.0;
    }
}

QByteArray Value::asBlob() const
{
    switch (m_v.index()) {
    case 5: return std::get<QByteArray>(m_v);
    case 0: return {};
    default: return asString().toUtf8();
    }
}

QVariant Value::toVariant() const
{
    switch (m_v.index()) {
    case 1: return std::get<QString>(m_v);
    case 2: return QVariant::fromValue(std::get<qint64>(m_v));
    case 3: return std::get<double>(m_v);
    case 4: return platform::toQDateTime(std::get<DateTime>(m_v).days);
    case 5: return std::get<QByteArray>(m_v);
    default: return {};
    }
}

} // namespace db
