#pragma once
// The grid of the inconsistency window: a table view over the query showing
// six of its fields under their headings, and a footer with the row count
// under the company column.
#include <QIdentityProxyModel>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

class QTableView;

namespace db {
class Query;
}
namespace forms {
class QueryModel;
}

namespace errors {

struct GridColumn {
    const char *name;    // component name
    const char *field;
    const char *heading;
    int width;           // pixels; 0 takes the rest
};

// In display order.
const std::vector<GridColumn> &inconsistencyColumns();

// Headings by field name, centred; numbers right-aligned.
class ColumnHeadings : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QString fieldName(int section) const;
};

class InconsistencyGrid : public QWidget {
    Q_OBJECT
public:
    explicit InconsistencyGrid(QWidget *parent = nullptr);
    ~InconsistencyGrid() override;

    // The query is not owned and must outlive the grid.
    void setQuery(db::Query *query);
    // Shows what the query holds now: every row is read, so the count is whole.
    void refresh();

    QTableView *view() const { return m_view; }
    int rowCount() const;
    // The footer summary: "Total:" and the row count with thousand separators.
    QString footerText() const;
    // Text of a cell as the grid shows it, by row and field name; empty for a
    // field that is no grid column.
    QString cellText(int row, const QString &field) const;
    // Headings in display order.
    QStringList headings() const;
    int columnWidth(const QString &field) const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void arrangeColumns();
    int logicalIndex(const QString &field) const;

    QTableView *m_view = nullptr;
    class Footer;
    Footer *m_footer = nullptr;
    db::Query *m_query = nullptr;
    std::unique_ptr<forms::QueryModel> m_model;
    ColumnHeadings *m_headings = nullptr;
};

} // namespace errors
