#pragma once
// TDBGrid: a data grid, a table view over a query through a QueryModel. Being
// a TDBGrid is what the Enter rule looks for; other item views are no data
// grids. A click on a column title runs OnTitleClick with that column.
#include "forms/querymodel.h"
#include <QTableView>
#include <functional>
#include <memory>

namespace forms {

class TDBGrid;

// A column of a data grid, as a title click hands it over.
struct TColumn {
    TDBGrid *grid = nullptr;
    int index = 0;
    QString fieldName() const; // throws EDatabaseError when the column has no field
};

class TDBGrid : public QTableView {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    // The query behind the grid (not owned); nullptr detaches it.
    void setQuery(db::Query *query);
    db::Query *query() const;
    QueryModel *queryModel() const { return m_model.get(); }
    // Shows what the query holds now (after it was opened or closed).
    void refresh();

    int selectedIndex() const; // the current column
    void setSelectedIndex(int column);
    int fieldCount() const;

    std::function<void(const TColumn &column)> OnTitleClick;

private:
    std::unique_ptr<QueryModel> m_model;
};

} // namespace forms
