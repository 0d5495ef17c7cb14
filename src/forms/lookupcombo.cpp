#include "forms/lookupcombo.h"
#include "db/query.h"
#include "platform/exceptions.h"

namespace forms {

namespace {

// Keys compare by value whatever their numeric type (a company code is an
// integer from the database and may be set as a float).
bool sameKey(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return false;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    if (okA && okB)
        return x == y;
    return a.toString() == b.toString();
}

} // namespace

TDBLookupComboBox::TDBLookupComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(false);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_key = itemData(index);
        if (OnChange)
            platform::runHandler([this] { OnChange(this); }, this);
    });
}

void TDBLookupComboBox::SetListSource(db::Query *query, const QString &keyField, const QString &listField)
{
    m_query = query;
    m_keyField = keyField;
    m_listField = listField;
}

void TDBLookupComboBox::LoadList()
{
    m_loading = true;
    clear();
    if (m_query && m_query->active()) {
        db::Field &key = m_query->fieldByName(m_keyField);
        db::Field &shown = m_query->fieldByName(m_listField);
        const int rows = m_query->fetchAll();
        for (int r = 0; r < rows; ++r)
            addItem(m_query->cell(r, shown.index()).asString(), m_query->cell(r, key.index()).toVariant());
    }
    m_loading = false;
    selectKey();
}

void TDBLookupComboBox::SetKeyValue(const QVariant &key)
{
    m_key = key;
    selectKey();
}

void TDBLookupComboBox::selectKey()
{
    for (int i = 0; i < count(); ++i) {
        if (sameKey(itemData(i), m_key)) {
            setCurrentIndex(i);
            return;
        }
    }
    setCurrentIndex(-1);
}

double TDBLookupComboBox::KeyAsFloat() const
{
    bool ok = false;
    const double v = m_key.toDouble(&ok);
    if (m_key.isNull() || !ok)
        throw platform::EConvertError(QStringLiteral("Could not convert variant of type (%1) into type (Double)")
                                          .arg(m_key.isNull() ? QStringLiteral("Null") : QStringLiteral("String")));
    return v;
}

} // namespace forms
