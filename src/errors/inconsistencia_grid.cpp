#include "errors/inconsistencia_grid.h"
#include "db/query.h"
#include "forms/querymodel.h"
#include "platform/format.h"
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace errors {

const std::vector<GridColumn> &inconsistencyColumns()
{
    static const std::vector<GridColumn> cols = {
        {"cxGrid1DBTableView1CODIGO_EMPRESA", "CODIGO_EMPRESA", "Empresa", 76},
        {"cxGrid1DBTableView1DATA", "DATA", "Data", 74},
        {"cxGrid1DBTableView1CHAVE", "CHAVE", "Chave", 69},
        {"cxGrid1DBTableView1ESPECIE", "ESPECIE", "Espécie", 126},
        {"cxGrid1DBTableView1DOCUMENTO", "DOCUMENTO", "Documento", 146},
        {"cxGrid1DBTableView1DESCRICAO", "DESCRICAO", "Descrição", 0},
    };
    return cols;
}

namespace {
const GridColumn *columnOf(const QString &field)
{
    for (const GridColumn &c : inconsistencyColumns())
        if (field.compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}
} // namespace

QString ColumnHeadings::fieldName(int section) const
{
    return sourceModel() ? sourceModel()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

QVariant ColumnHeadings::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        if (role == Qt::DisplayRole)
            if (const GridColumn *c = columnOf(fieldName(section)))
                return QString::fromUtf8(c->heading);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant ColumnHeadings::data(const QModelIndex &index, int role) const
{
    if (role == Qt::TextAlignmentRole) {
        const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
        const bool number = v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double
            || v.typeId() == QMetaType::Int;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return QIdentityProxyModel::data(index, role);
}

// The footer row: the count's text under the company column.
class InconsistencyGrid::Footer : public QWidget {
public:
    explicit Footer(InconsistencyGrid *grid) : QWidget(grid), m_grid(grid)
    {
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xe3, 0xef, 0xff));
        p.setPen(QColor(0x9e, 0xb6, 0xce));
        p.drawLine(0, 0, width(), 0);
        const int col = m_grid->logicalIndex(QStringLiteral("CODIGO_EMPRESA"));
        if (col < 0)
            return;
        QHeaderView *h = m_grid->m_view->horizontalHeader();
        // The footer and the view's viewport share the grid as ancestor.
        const int x =
            m_grid->m_view->viewport()->mapTo(m_grid, QPoint(h->sectionViewportPosition(col), 0)).x() - pos().x();
        const QRect cell(x + 1, 2, h->sectionSize(col) - 2, height() - 4);
        p.setPen(QColor(0xb0, 0xc4, 0xde));
        p.setBrush(Qt::white);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignRight, m_grid->footerText());
    }

private:
    InconsistencyGrid *m_grid;
};

InconsistencyGrid::InconsistencyGrid(QWidget *parent) : QWidget(parent)
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setWordWrap(false);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->setAlternatingRowColors(false);
    m_view->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #d0dcea; selection-background-color: #fbe39c; selection-color: black; }"
        "QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #e4eefb, stop:1 #c4d8f2);"
        " border: 0px; border-right: 1px solid #9eb6ce; border-bottom: 1px solid #9eb6ce; padding: 3px; }"));
    lay->addWidget(m_view, 1);
    m_footer = new Footer(this);
    lay->addWidget(m_footer);
    m_headings = new ColumnHeadings(this);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_view->horizontalScrollBar(), &QAbstractSlider::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

InconsistencyGrid::~InconsistencyGrid()
{
    m_view->setModel(nullptr);
}

void InconsistencyGrid::setQuery(db::Query *query)
{
    m_view->setModel(nullptr);
    m_headings->setSourceModel(nullptr);
    m_model.reset();
    m_query = query;
    if (!query)
        return;
    m_model = std::make_unique<forms::QueryModel>(*query);
    m_headings->setSourceModel(m_model.get());
    m_view->setModel(m_headings);
    refresh();
}

void InconsistencyGrid::refresh()
{
    if (!m_model)
        return;
    if (m_query->active())
        m_query->fetchAll();
    m_model->reload();
    arrangeColumns();
    m_footer->update();
}

int InconsistencyGrid::logicalIndex(const QString &field) const
{
    if (!m_model)
        return -1;
    for (int i = 0; i < m_model->columnCount(); ++i)
        if (m_headings->fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void InconsistencyGrid::arrangeColumns()
{
    QHeaderView *h = m_view->horizontalHeader();
    const int n = m_model ? m_model->columnCount() : 0;
    for (int i = 0; i < n; ++i)
        m_view->setColumnHidden(i, columnOf(m_headings->fieldName(i)) == nullptr);
    int visual = 0;
    for (const GridColumn &c : inconsistencyColumns()) {
        const int logical = logicalIndex(QLatin1String(c.field));
        if (logical < 0)
            continue;
        h->moveSection(h->visualIndex(logical), visual++);
        if (c.width > 0)
            h->resizeSection(logical, c.width);
    }
}

void InconsistencyGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_footer->update();
}

int InconsistencyGrid::rowCount() const
{
    return m_model ? m_model->rowCount() : 0;
}

QString InconsistencyGrid::footerText() const
{
    return platform::FormatFloat(QStringLiteral("Total:,0"), rowCount());
}

QString InconsistencyGrid::cellText(int row, const QString &field) const
{
    const int col = logicalIndex(field);
    if (col < 0 || m_view->isColumnHidden(col))
        return {};
    return m_headings->index(row, col).data(Qt::DisplayRole).toString();
}

QStringList InconsistencyGrid::headings() const
{
    QStringList out;
    QHeaderView *h = m_view->horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        if (!h->isSectionHidden(logical))
            out << m_headings->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    return out;
}

int InconsistencyGrid::columnWidth(const QString &field) const
{
    const int col = logicalIndex(field);
    return col < 0 ? -1 : m_view->horizontalHeader()->sectionSize(col);
}

} // namespace errors
