#pragma once
// A read-on-demand table model over a db::Query: the view asks for rows as it
// scrolls and the model reads them from the open query in batches, so a lookup
// over a very large table opens at once. Each view column is bound to a field
// index (or to none). The query is not owned.
#include "db/query.h"
#include <QAbstractTableModel>
#include <QColor>
#include <vector>

namespace lookup {

class LookupModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LookupModel(db::Query &query, QObject *parent = nullptr);
    db::Query &query() const { return m_query; }

    // Call after the query was (re)opened or closed: rebinds to what it holds
    // now and reads the first kFirstPage rows.
    // With a fixed column count the bindings stay as set; otherwise every field
    // gets its own column.
    void reload();
    void setFixedColumnCount(int n);
    void bindColumn(int column, int field); // field -1: unbound
    int fieldOfColumn(int column) const;

    // A column shown as a check box whose value ("1"/"0") is edited only in the
    // query's local cache of edits.
    void setCheckColumn(int column) { m_checkColumn = column; }
    // The column whose text "1" marks an active row; other rows draw in red.
    // -1: every row is active.
    void setActiveColumn(int column) { m_activeColumn = column; }
    void setColourRows(bool on) { m_colourRows = on; }

    bool isActiveRow(int row) const;
    // Rows the query read beyond those the view knows (after a fetchAll).
    void syncRows();
    // Every cell may have changed (edits written straight into the query's cache).
    void refreshAll();
    // Writes a value into the local cache and tells the view.
    void setCachedValue(int row, int field, const db::Value &v);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    static constexpr int kBatch = 256;
    static constexpr int kFirstPage = 64; // rows read when a query opens

private:
    db::Query &m_query;
    int m_rows = 0;
    int m_fixedColumns = -1;
    std::vector<int> m_binding;
    int m_checkColumn = -1;
    int m_activeColumn = -1;
    bool m_colourRows = false;
};

} // namespace lookup
