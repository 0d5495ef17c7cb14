#pragma once
// The two layouts of the product stock report and their logo loading.
// ppRelatorioAnalitico prints Q_Relatorio (one row per label), grouped by line
// and product; ppRelatorioSintetico prints Q_RelatorioSintetico (three print
// dates to a row), grouped by line code and product code. Both read their rows
// by column name only, so they run on plain rows as well as on the queries.
#include "report/report.h"
#include <QImage>
#include <functional>
#include <memory>
#include <vector>

namespace stock {

// The logo of the database session's current company (LogotipoEmpresa); a null
// image when it has none. May throw: a failure leaves the picture empty.
using LogoLoader = std::function<QImage()>;

report::Layout analyticalLayout(std::shared_ptr<report::ImageSlot> ppImage1);
report::Layout syntheticLayout(std::shared_ptr<report::ImageSlot> ppImage2);

// A column of the rows as a layout prints them: the field, the heading the
// report gives it and whether a zero prints blank.
struct PrintedColumn {
    QString field;
    QString heading;
    bool blankZero = false;
    bool operator==(const PrintedColumn &) const = default;
};

// The fields a layout prints for each row, in the order a reader meets them:
// each group header's, outermost first, then the detail's, left to right. A
// detail field is headed by the column title printed above it (the text of
// the innermost group header that shares most of its width), a group's code
// and description by what the page header calls them; a heading that comes
// back (the synthetic layout's three blocks) is numbered.
std::vector<PrintedColumn> printedColumns(const report::Layout &layout);

// Loads the logo into image unless it is hidden or already tagged: at most
// once for the life of the image.
void loadLogo(report::ImageSlot &image, const LogoLoader &loader);

// The reports as the stock report window owns them: the logo loads at the
// first output of each report and stays for the window's life. Owned by the
// window; not copyable (the reports' hooks refer to it).
class StockLayouts {
public:
    explicit StockLayouts(LogoLoader logo);
    StockLayouts(const StockLayouts &) = delete;
    StockLayouts &operator=(const StockLayouts &) = delete;

    void ppRelatorioAnaliticoBeforePrint();
    void ppRelatorioSinteticoBeforePrint();

    std::shared_ptr<report::ImageSlot> ppImage1, ppImage2;
    report::Report ppRelatorioAnalitico, ppRelatorioSintetico;

private:
    LogoLoader m_logo;
};

} // namespace stock
