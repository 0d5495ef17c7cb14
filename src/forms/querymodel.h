#pragma once
// A read-on-demand table model over a db::Query: one column per field, rows read
// from the open query in batches as the view scrolls. The query is not owned and
// must outlive the model; call reload() after the query was opened or closed.
#include "db/query.h"
#include <QAbstractTableModel>

namespace forms {

class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(db::Query &query, QObject *parent = nullptr);

    db::Query &query() const { return m_query; }
    // Rebinds to what the query holds now (fields and the rows read so far).
    void reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int kBatch = 256;

private:
    db::Query &m_query;
    int m_rows = 0;
    int m_columns = 0;
};

} // namespace forms
