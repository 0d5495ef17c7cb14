#include "forms/query_rowsource.h"

namespace forms {

QString QueryRowSource::columnName(int col) const
{
    return m_query.fields(col).fieldName();
}

void rewindQuery(db::Query &query)
{
    if (query.uniDirectional() && query.recNo() > 0) {
        query.close();
        query.open();
    } else {
        query.first();
    }
}

void QueryRowSource::rewind()
{
    m_started = false;
    if (m_query.active())
        rewindQuery(m_query);
}

bool QueryRowSource::next()
{
    if (!m_query.active())
        return false;
    if (!m_started) {
        m_started = true;
        return !m_query.eof();
    }
    m_query.next();
    return !m_query.eof();
}

report::Value QueryRowSource::toReportValue(const db::Value &v)
{
    switch (v.type()) {
    case db::FieldType::Integer: return report::Value::fromInt(v.asInteger());
    case db::FieldType::Float: return report::Value::fromFloat(v.asFloat());
    case db::FieldType::DateTime: return report::Value::fromDateTime(v.asDateTime());
    case db::FieldType::String: return report::Value::fromText(v.asString());
    default: return {};
    }
}

report::Value QueryRowSource::value(int col) const
{
    return toReportValue(m_query.fields(col).value());
}

} // namespace forms
