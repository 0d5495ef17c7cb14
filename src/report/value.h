#pragma once
// A row value as the report engine sees it: null, integer, float, text or a
// date-time (days since 1899-12-30 with the time of day as the fraction).
// Kept apart from the database layer so layouts run on plain rows.
#include <QString>
#include <QtGlobal>

namespace report {

class Value {
public:
    enum class Type : quint8 { Null, Int, Float, Text, DateTime };

    Value() = default;
    static Value fromInt(qint64 v) { Value r; r.m_type = Type::Int; r.m_num.i = v; return r; }
    static Value fromFloat(double v) { Value r; r.m_type = Type::Float; r.m_num.f = v; return r; }
    static Value fromDateTime(double days) { Value r; r.m_type = Type::DateTime; r.m_num.f = days; return r; }
    static Value fromText(QString s) { Value r; r.m_type = Type::Text; r.m_text = std::move(s); return r; }

    Type type() const { return m_type; }
    bool isNull() const { return m_type == Type::Null; }
    bool isNumeric() const { return m_type == Type::Int || m_type == Type::Float; }
    // Numbers and dates as a double; text and null as 0.
    double toDouble() const
    {
        return m_type == Type::Int ? double(m_num.i) : (m_type == Type::Float || m_type == Type::DateTime) ? m_num.f : 0.0;
    }
    qint64 toInt() const { return m_type == Type::Int ? m_num.i : qint64(toDouble()); }
    const QString &text() const { return m_text; }

    bool operator==(const Value &o) const
    {
        if (m_type != o.m_type)
            return false;
        switch (m_type) {
        case Type::Null: return true;
        case Type::Int: return m_num.i == o.m_num.i;
        case Type::Float:
        case Type::DateTime: return m_num.f == o.m_num.f;
        case Type::Text: return m_text == o.m_text;
        }
        return false;
    }
    bool operator!=(const Value &o) const { return !(*this == o); }

private:
    Type m_type = Type::Null;
    union { qint64 i; double f; } m_num{0};
    QString m_text;
};

} // namespace report
