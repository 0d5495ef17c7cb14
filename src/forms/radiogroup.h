#pragma once
// TRadioGroup: a set of radio buttons laid out in columns (items fill a column
// top to bottom, then the next), one of them checked, ItemIndex its number
// from 0 (-1 for none). Drawn without a frame on the parent's background. As a
// whole it is no tab stop: its buttons take the focus only by a click.
#include "platform/handlers.h"
#include <QRadioButton>
#include <QStringList>
#include <QWidget>
#include <vector>

class QButtonGroup;

namespace forms {

class TRadioGroup : public QWidget {
    Q_OBJECT
public:
    explicit TRadioGroup(QWidget *parent = nullptr);

    void SetItems(const QStringList &items);
    QStringList Items() const;
    void SetColumns(int columns);
    int Columns() const { return m_columns; }

    int ItemIndex() const;
    void SetItemIndex(int index); // -1 unchecks every button

    QRadioButton *Button(int index) const { return m_buttons.at(size_t(index)); }
    int Count() const { return int(m_buttons.size()); }

    // Runs when the user checks another button.
    platform::TNotifyEvent OnClick;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void arrange();

    std::vector<QRadioButton *> m_buttons;
    QButtonGroup *m_group;
    int m_columns = 1;
};

} // namespace forms
