#pragma once
// Generated rows for benchmarks: the analytical query's columns, values
// computed from the row number (bench_report_reportlab.py generates the same).
#include "report/allocator.h"
#include "report/rowsource.h"
#include <QStringList>

namespace bench {

using report::Value;

// Before the application object of a report benchmark: the allocator tuned as
// orvex-estoque tunes it (ORVEX_DEFAULT_MALLOC=1 measures the defaults), and
// no display needed unless QT_QPA_PLATFORM names one.
inline void prepareReportProcess()
{
    if (qEnvironmentVariableIsEmpty("ORVEX_DEFAULT_MALLOC"))
        report::tuneAllocatorForLargeReports();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Analytical rows as Q_Relatorio gives them, generated from the row number.
// bench_report_reportlab.py generates the same values. Like the query rows
// they cannot seek unless asked to.
class AnalyticalRows : public report::RowSource {
public:
    AnalyticalRows(qint64 n, bool seekable) : m_n(n), m_seekable(seekable) {}
    int columnCount() const override { return int(cols().size()); }
    QString columnName(int c) const override { return cols().value(c); }
    void rewind() override { m_i = -1; }
    bool next() override { return ++m_i < m_n || (m_i = m_n, false); }
    bool seek(qint64 row) override
    {
        if (!m_seekable)
            return false;
        m_i = row - 1;
        return true;
    }
    Value value(int c) const override
    {
        const qint64 i = m_i;
        const qint64 line = i / 20000, product = i / 37;
        switch (c) {
        case 0: return Value::fromInt(line + 1);
        case 1: return Value::fromText(QStringLiteral("LINHA %1").arg(line + 1, 3, 10, QLatin1Char('0')));
        case 2: return Value::fromInt(5000 + i / 50);
        case 3: return Value::fromText(QString::number(1000 + product));
        case 4: return Value::fromText(QStringLiteral("PRODUTO %1").arg(product, 5, 10, QLatin1Char('0')));
        case 5: return Value::fromInt(1);
        case 6: return Value::fromFloat(10 + double((i * 7919) % 10000) / 1000.0);
        case 7: return Value::fromInt(1 + i % 5);
        case 8: return Value::fromDateTime(46000 + double(i % 30));
        case 9: return Value::fromInt(100000 + i);
        case 10: return Value::fromInt(i % 30);
        case 11: return Value::fromText(QStringLiteral("ORVEX"));
        case 12: return Value::fromText(QStringLiteral("1 - FRIGORIFICO MODELO"));
        case 13: return Value::fromText(QStringLiteral("<Todas>"));
        case 14: return Value::fromText(QStringLiteral("<Todos>"));
        case 15: return Value::fromText(QStringLiteral("01/11/2025 à 30/11/2025"));
        }
        return {};
    }
    static const QStringList &cols()
    {
        static const QStringList c{"LINHA", "DESCRICAO_LINHA", "PALLET", "PRODUTO", "DESCRICAO", "QTDE_CAIXAS",
                                   "QTDE_PESO", "QTDE_PECAS", "DATA_FABRICACAO", "NUMERO_CAIXA", "QTDE_DIAS",
                                   "USUARIO", "P_CODIGO_EMPRESA", "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
        return c;
    }

private:
    qint64 m_n, m_i = -1;
    bool m_seekable;
};

} // namespace bench
