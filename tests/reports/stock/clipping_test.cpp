// Long values stay inside their boxes on the printed page, and the footer's
// page number keeps its right edge with "Pagina" whole and clear of it and of
// the print date, at any count of pages. Checked on the produced pages (display lists) of the real layouts.
#include "reports/stock/stock_layouts.h"
#include "platform/format.h"
#include "report/document.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace report;

namespace {

constexpr double kMargin = 6.35;

// What a run shows across the page, in mm: its advance, cut by its clip.
struct Shown {
    QString text;
    double left, right, top;
    bool clipped;
};

std::vector<Shown> shownRuns(Document &doc, int index)
{
    std::vector<Shown> out;
    const Page *p = doc.page(index);
    if (!p)
        return out;
    for (size_t i = 0; i < p->texts.size(); ++i) {
        const TextRun &r = p->texts[i];
        double left = r.xMm(), right = r.xMm() + doc.widthMm(*p, r);
        const TextClip *c = p->clipOf(i);
        if (c) {
            left = std::max(left, c->leftMm());
            right = std::min(right, c->rightMm());
        }
        out.push_back({p->text(r), left, right, r.yMm(), c != nullptr});
    }
    return out;
}

// Runs on one line whose shown parts overlap.
QStringList overlaps(const std::vector<Shown> &runs)
{
    QStringList out;
    for (size_t i = 0; i < runs.size(); ++i)
        for (size_t j = i + 1; j < runs.size(); ++j) {
            const Shown &a = runs[i], &b = runs[j];
            if (std::abs(a.top - b.top) < 2.0 && a.left < b.right - 0.01 && b.left < a.right - 0.01)
                out << a.text + QStringLiteral(" / ") + b.text;
        }
    return out;
}

const QString kLongDescription = QStringLiteral(
    "PICANHA BOVINA RESFRIADA EMBALADA A VACUO PECA INTEIRA COM CAPA DE GORDURA "
    "SELECIONADA PARA EXPORTACAO LOTE ESPECIAL DE CLIENTE PREFERENCIAL CX 20KG");
const QString kLongLine = QStringLiteral("LINHA DE CORTES ESPECIAIS BOVINOS RESFRIADOS E CONGELADOS PARA EXPORTACAO E MERCADO INTERNO");
const QString kLongUser = QStringLiteral("USUARIO_COM_UM_NOME_MUITO_MAIS_LONGO_QUE_O_ESPACO_DO_RODAPE");
const QString kLongCompany = QStringLiteral("( 01) FRIGORIFICO MODELO INDUSTRIA E COMERCIO DE CARNES E DERIVADOS LTDA "
                                            "FILIAL CENTRO OESTE UNIDADE DE ABATE E DESOSSA");

std::shared_ptr<VectorRowSource> longAnalyticalRows()
{
    const QStringList cols{"LINHA", "DESCRICAO_LINHA", "PALLET", "PRODUTO", "DESCRICAO", "QTDE_CAIXAS", "QTDE_PESO",
                           "QTDE_PECAS", "DATA_FABRICACAO", "NUMERO_CAIXA", "QTDE_DIAS", "USUARIO", "P_CODIGO_EMPRESA",
                           "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 3; ++i)
        rows.push_back({Value::fromInt(123456789), Value::fromText(kLongLine), Value::fromInt(1234567890),
                        Value::fromText(QStringLiteral("1234567890123456")), Value::fromText(kLongDescription),
                        Value::fromInt(1), Value::fromFloat(123456789.5), Value::fromInt(1234567890),
                        Value::fromDateTime(platform::EncodeDate(2026, 12, 1)), Value::fromInt(1234567890 + i),
                        Value::fromFloat(123456789), Value::fromText(kLongUser), Value::fromText(kLongCompany),
                        Value::fromText(kLongLine), Value::fromText(kLongDescription),
                        Value::fromText(QStringLiteral("01/12/2026 à 15/12/2026"))});
    return std::make_shared<VectorRowSource>(cols, rows);
}

std::shared_ptr<VectorRowSource> longSyntheticRows()
{
    const QStringList cols{"CODIGO_LINHA", "DESCRICAO_LINHA", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "RAZAO_SOCIAL",
                           "TOTAL_PESO", "TOTAL_QUANTIDADE", "TOTAL_CAIXAS", "DATA_1", "DATA_2", "DATA_3", "PESO_1",
                           "PESO_2", "PESO_3", "QTDE_DIAS_1", "QTDE_DIAS_2", "QTDE_DIAS_3", "CAIXAS_1", "CAIXAS_2",
                           "CAIXAS_3", "USUARIO", "P_CODIGO_EMPRESA", "P_SEQUENCIAL_LINHA", "P_CODIGO_PRODUTO", "P_PERIODO"};
    const Value date = Value::fromDateTime(platform::EncodeDate(2026, 12, 1));
    const Value big = Value::fromFloat(123456789.5);
    std::vector<std::vector<Value>> rows;
    rows.push_back({Value::fromText(QStringLiteral("123456789012")), Value::fromText(kLongLine),
                    Value::fromText(QStringLiteral("1234567890123456")), Value::fromText(kLongDescription),
                    Value::fromText(kLongCompany), big, big, big, date, date, date, big, big, big, big, big, big,
                    big, big, big, Value::fromText(kLongUser), Value::fromText(kLongCompany), Value::fromText(kLongLine),
                    Value::fromText(kLongDescription), Value::fromText(QStringLiteral("01/12/2026 à 15/12/2026"))});
    return std::make_shared<VectorRowSource>(cols, rows);
}

TEST(StockClipping, LongValuesStayInsideTheirBoxes)
{
    const struct {
        const char *name;
        Layout layout;
        std::shared_ptr<VectorRowSource> rows;
        const char *descriptionField;
        double descriptionLeft, descriptionWidth; // its box, from the band's left
    } cases[] = {
        {"analytical", stock::analyticalLayout(std::make_shared<ImageSlot>()), longAnalyticalRows(), "DESCRICAO",
         19.315, 66.94},
        {"synthetic", stock::syntheticLayout(std::make_shared<ImageSlot>()), longSyntheticRows(), "DESCRICAO_PRODUTO",
         19.844, 84.138},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Document doc(c.layout, c.rows, platform::EncodeDate(2026, 12, 15));
        const std::vector<Shown> runs = shownRuns(doc, 0);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(overlaps(runs), QStringList());
        // The 150 characters of the description: a beginning of it, cut at its box.
        bool found = false;
        for (const Shown &r : runs)
            if (kLongDescription.startsWith(r.text) && std::abs(r.left - kMargin - c.descriptionLeft) < 0.01) {
                found = true;
                EXPECT_GT(r.text.size(), 20);
                EXPECT_LT(r.text.size(), kLongDescription.size());
                EXPECT_LE(r.right, kMargin + c.descriptionLeft + c.descriptionWidth + 1e-6);
            }
        EXPECT_TRUE(found) << c.descriptionField;
        // Nothing is drawn outside the printable width.
        for (const Shown &r : runs) {
            EXPECT_GE(r.left, kMargin - 1e-6) << r.text.toStdString();
            EXPECT_LE(r.right, 210 - kMargin + 1e-6) << r.text.toStdString();
        }
    }
}

TEST(StockClipping, ShortValuesAreDrawnWholeWithoutAClip)
{
    Layout layout = stock::analyticalLayout(std::make_shared<ImageSlot>());
    const QStringList cols{"LINHA", "DESCRICAO_LINHA", "PRODUTO", "DESCRICAO", "USUARIO", "P_CODIGO_EMPRESA"};
    std::vector<std::vector<Value>> rows{{Value::fromInt(1), Value::fromText(QStringLiteral("BOVINOS")),
                                          Value::fromText(QStringLiteral("123")), Value::fromText(QStringLiteral("PICANHA")),
                                          Value::fromText(QStringLiteral("ORVEX")), Value::fromText(QStringLiteral("( 01) UM"))}};
    Document doc(layout, std::make_shared<VectorRowSource>(cols, rows), platform::EncodeDate(2026, 12, 15));
    const Page *p = doc.page(0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->clips.empty());
    for (const char *t : {"BOVINOS", "PICANHA", "ORVEX", "( 01) UM", "Pagina", "Relação de Etiquetas Disponíveis por Data Produção (Analítico)"})
        EXPECT_TRUE(p->allTexts().contains(QString::fromUtf8(t))) << t;
}

// The page footer of a layout on pages of one row each, so that any page
// number is reached quickly.
Layout footerOnly(const Layout &from)
{
    Layout l;
    l.page = from.page;
    l.pageFooter = from.pageFooter;
    l.detail.height = 297 - 2 * kMargin - from.pageFooter.height - 1;
    return l;
}

TEST(StockClipping, PageNumberKeepsItsRightEdgeAndPushesPaginaAndTheDateAside)
{
    const int last = 123456;
    std::vector<std::vector<Value>> rows(last, std::vector<Value>{Value::fromText(QStringLiteral("ORVEX"))});
    const double printed = platform::EncodeDate(2026, 12, 15) + platform::EncodeTime(23, 58, 58);
    const QString printText = platform::DateTimeToStr(printed);
    for (const auto &[name, layout] : {std::pair{"analytical", stock::analyticalLayout(std::make_shared<ImageSlot>())},
                                       std::pair{"synthetic", stock::syntheticLayout(std::make_shared<ImageSlot>())}}) {
        // Printed at a time of day: the date box shows its longest text.
        Document doc(footerOnly(layout), std::make_shared<VectorRowSource>(QStringList{QStringLiteral("USUARIO")}, rows),
                     printed);
        for (const int page : {1, 9, 10, 999, 1000, 12345, last}) {
            SCOPED_TRACE(std::string(name) + " page " + std::to_string(page));
            const std::vector<Shown> runs = shownRuns(doc, page - 1);
            const Shown *number = nullptr, *label = nullptr, *date = nullptr;
            for (const Shown &r : runs) {
                if (r.text == QString::number(page))
                    number = &r;
                else if (r.text == QStringLiteral("Pagina"))
                    label = &r;
                else if (r.text == printText)
                    date = &r;
            }
            ASSERT_NE(number, nullptr);
            ASSERT_NE(label, nullptr) << "the label is not whole";
            ASSERT_NE(date, nullptr) << "the print date-time is not whole";
            EXPECT_NEAR(number->right, kMargin + 194.205 + 1.588, 0.01); // the right edge of its box
            EXPECT_FALSE(label->clipped);
            EXPECT_FALSE(date->clipped);
            EXPECT_LE(label->right, number->left - 0.3);                 // clear of the number
            EXPECT_LE(date->right, label->left - 0.3);                   // and of the date on its left
            EXPECT_EQ(overlaps(runs), QStringList());
        }
    }
}

} // namespace
