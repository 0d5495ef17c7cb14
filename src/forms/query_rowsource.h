#pragma once
// The report engine's row source over an open db::Query. Reports read forward
// once; rewinding a unidirectional query that has moved on opens it again.
// The query is not owned and must stay open while the document produces pages.
#include "db/query.h"
#include "report/rowsource.h"

namespace forms {

// Back to the first row of an open query; a forward-only query that has
// moved on is opened again (it cannot go back).
void rewindQuery(db::Query &query);

class QueryRowSource : public report::RowSource {
public:
    explicit QueryRowSource(db::Query &query) : m_query(query) {}

    int columnCount() const override { return m_query.fieldCount(); }
    QString columnName(int col) const override;
    void rewind() override;
    bool next() override;
    report::Value value(int col) const override;

    static report::Value toReportValue(const db::Value &v);

private:
    db::Query &m_query;
    bool m_started = false;
};

} // namespace forms
