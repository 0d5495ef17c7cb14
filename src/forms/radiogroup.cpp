/*
 * Keeps radio buttons in an exclusive QButtonGroup whose ids equal each button's position, so
 * ItemIndex is simply the group's checkedId. SetItems rebuilds the buttons and SetItemIndex checks
 * or clears them. arrange() places the buttons in a column-major grid after every item, column or
 * size change. A user click runs OnClick through platform::runHandler.
 */
#include "forms/radiogroup.h"
#include <QButtonGroup>

namespace forms {

TRadioGroup::TRadioGroup(QWidget *parent) : QWidget(parent), m_group(new QButtonGroup(this))
{
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TranslucentBackground); // transparent: the parent shows through
    m_group->setExclusive(true);
    // idClicked follows user clicks, not setChecked, so setting the index from code raises no
    // OnClick.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int) {
        if (OnClick)
            platform::runHandler([this] { OnClick(this); }, this);
    });
}

void TRadioGroup::SetItems(const QStringList &items)
{
    // The checked number is read before the old buttons go. It is restored only if the new list is
    // long enough; otherwise no button is checked.
    const int checked = ItemIndex();
    for (QRadioButton *b : m_buttons)
        delete b;
    m_buttons.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items.at(i), this);
        b->setObjectName(QStringLiteral("item%1").arg(i));
        b->setFocusPolicy(Qt::ClickFocus);
        m_group->addButton(b, i);
        m_buttons.push_back(b);
        b->show();
    }
    if (checked >= 0 && checked < Count())
        SetItemIndex(checked);
    arrange();
}

QStringList TRadioGroup::Items() const
{
    QStringList out;
    for (const QRadioButton *b : m_buttons)
        out << b->text();
    return out;
}

void TRadioGroup::SetColumns(int columns)
{
    // Columns below 1 become 1, which keeps the divisions in arrange() from dividing by zero.
    m_columns = std::max(1, columns);
    arrange();
}

int TRadioGroup::ItemIndex() const
{
    return m_group->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    if (index >= 0 && index < Count()) {
        m_buttons.at(size_t(index))->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked: lift the rule to clear it.
    m_group->setExclusive(false);
    for (QRadioButton *b : m_buttons)
        b->setChecked(false);
    m_group->setExclusive(true);
}

void TRadioGroup::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    arrange();
}

void TRadioGroup::arrange()
{
    // Equal columns across the width, equal rows down the height.
    const int n = Count();
    if (n == 0)
        return;
    // Rows per column round up. With 7 items in 3 columns there are 3 rows: items 0-2 fill column
    // 0, items 3-5 column 1, and item 6 stands alone in column 2.
    const int rows = (n + m_columns - 1) / m_columns;
    const int colWidth = width() / m_columns;
    const int rowHeight = height() / rows;
    for (int i = 0; i < n; ++i) {
        const int col = i / rows, row = i % rows;
        QRadioButton *b = m_buttons.at(size_t(i));
        const int h = b->sizeHint().height();
        // Each button is inset 8 pixels from its column's left edge and centred vertically in its
        // row at its preferred height.
        b->setGeometry(col * colWidth + 8, row * rowHeight + (rowHeight - h) / 2, colWidth - 8, h);
    }
}

} // namespace forms
