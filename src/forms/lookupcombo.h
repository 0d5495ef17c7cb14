#pragma once
// TDBLookupComboBox: a drop-down list over the rows of a query. Each entry
// shows the list field and stands for the key field; KeyValue is what the
// window reads. Setting the key selects its entry, and every LoadList selects
// it again, so a key set before the list is (re)loaded is shown once it is.
// A key with no entry leaves the box empty and is kept. The query is not
// owned and is read whole by LoadList (small lists: companies, warehouses).
#include "platform/handlers.h"
#include <QComboBox>
#include <QVariant>

namespace db { class Query; }

namespace forms {

class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    void SetListSource(db::Query *query, const QString &keyField, const QString &listField);
    // Reads every row of the open query into the list (no entries when it is
    // closed) and selects the entry of the key.
    void LoadList();

    QVariant KeyValue() const { return m_key; }
    void SetKeyValue(const QVariant &key);
    // The key as a number, as the reports bind it; EConvertError without a key.
    double KeyAsFloat() const;

    // Runs when the user picks another entry.
    platform::TNotifyEvent OnChange;

private:
    void selectKey();

    db::Query *m_query = nullptr;
    QString m_keyField, m_listField;
    QVariant m_key;
    bool m_loading = false;
};

} // namespace forms
