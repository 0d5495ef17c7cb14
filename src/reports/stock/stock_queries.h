#pragma once
// Q_Relatorio and Q_RelatorioSintetico: the statements, the parameters the
// report binds by name and the switching of their optional conditions before
// they open. The window and the batch command share this.
#include "db/query.h"
#include "platform/format.h"
#include <QString>
#include <functional>

namespace stock {

// What the conditions follow: the fields as the user left them.
struct FormInputs {
    double empresa = 0;        // the company list's key value
    QString produto;           // text of the product field
    QString linha;             // text of the line field
    QString dataInicial;       // texts of the two date boxes
    QString dataFinal;
};

// The values bound by name at a run.
struct RunParams {
    double empresa = 0;
    double produto = 0;        // internal keys; 0 stands for all
    double linha = 0;
    platform::TDateTime dataInicial = 0;
    platform::TDateTime dataFinal = 0;
};

// Switches all four tags off, then on for each filled-in input. A product or
// line text that is not an integer raises EConvertError.
void switchConditions(db::Query &q, const FormInputs &in);

// The internal keys of the typed codes (BuscaCampo); 0 when there is no match.
double productKey(const QString &productCode);
double lineKey(const QString &lineCode);

// The descriptions the window's field checks show; null when the code
// matches nothing.
db::Value productDescription(const QString &productCode);
db::Value lineDescription(const QString &lineCode);

void bindParams(db::Query &q, const RunParams &p);

class StockQueries {
public:
    // inputs is read by the before-open handlers each time a query opens.
    explicit StockQueries(std::function<FormInputs()> inputs);

    void Q_RelatorioBeforeOpen(db::Query &q);
    void Q_RelatorioSinteticoBeforeOpen(db::Query &q);

    db::Query Q_Relatorio;
    db::Query Q_RelatorioSintetico;

private:
    std::function<FormInputs()> m_inputs;
};

} // namespace stock
