// The demo data: a few companies of a meat-processing group with their
// warehouses, product lines and products, and N labels (one per box) printed
// over the half year before Options::today. Everything comes from one seeded
// generator of our own (not <random>, whose distributions differ between
// standard libraries), so a seed and a day give the same database everywhere.
#include "hostdb/hostdb.h"
#include "hostdb/demo_sink.h"
#include "hostdb/logo.h"
#include "hostdb/schema_ddl.h"
#include "hostdb/sqlite_util.h"

#include "platform/exceptions.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <cmath>
#include <set>
#include <vector>

namespace hostdb {

namespace detail {
void createTables(const QString &dir);
void createIndexes(const QString &dir, bool analyze);
} // namespace detail

namespace {

// Splitmix64 over a 64-bit counter, with no external state, so the seed alone fixes every value it
// draws. All demo data draws from one instance in a fixed order, so adding, removing or reordering
// any draw changes every later value for the same seed.
class Rng {
public:
    // The multiplier is odd, so distinct seeds start from distinct states, including seed 0.
    explicit Rng(quint64 seed) : m_s(seed * 0x9E3779B97F4A7C15ull + 0xD1B54A32D192ED03ull) {}
    quint64 next() // splitmix64
    {
        quint64 z = (m_s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be positive; zero would divide by zero. The modulo leans very slightly toward small
    // results, which the demo data does not mind.
    int below(int n) { return int(next() % quint64(n)); }              // 0 .. n-1
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }    // lo .. hi
    // Keeps the top 53 bits of the draw, which a double holds exactly, and scales them into [0,
    // 1), so unit() never returns 1.0.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    bool chance(double p) { return unit() < p; }

private:
    quint64 m_s;
};

struct Company {
    int code;
    const char *name;
    const char *uf;
    const char *initials;
    QColor color;
    // Drawn in proportion to the others by the pallet loop; 0 means the company never gets labels,
    // which matters because company 4 has no warehouse to pick from.
    double share;                 // part of the labels
    std::vector<std::pair<int, const char *>> warehouses;
};

const std::vector<Company> &companies()
{
    static const std::vector<Company> c = {
        {1, "Frigorífico Vale do Taquari Ltda", "RS", "VT", QColor(0x1f, 0x4e, 0x9a), 0.45,
         {{101, "Câmara Fria 01"}, {102, "Câmara Fria 02"}, {103, "Túnel de Congelamento"}, {104, "Expedição"}}},
        {2, "Abatedouro Campos Gerais S.A.", "PR", "CG", QColor(0x2e, 0x7d, 0x32), 0.35,
         {{201, "Câmara de Estocagem"}, {202, "Túnel Estático"}, {203, "Expedição"}}},
        {3, "Carnes Serra Dourada Ltda", "GO", "SD", QColor(0xb7, 0x1c, 0x1c), 0.20,
         {{301, "Câmara Fria Central"}, {302, "Almoxarifado de Miúdos"}, {303, "Expedição"}}},
        // A closed branch: no warehouses, and only the administrator may see it.
        {4, "Comercial Boa Safra Ltda", "SP", "BS", QColor(0x6a, 0x1b, 0x9a), 0.0, {}},
    };
    return c;
}

struct Line {
    int seq;
    int code;
    const char *name;
    // Each line's cuts are crossed with its packs, one product per pair: with 10 cuts, 5 packs and
    // 6 lines that makes 300 products.
    std::vector<const char *> cuts;
    std::vector<const char *> packs;
};

const std::vector<Line> &lines()
{
    static const std::vector<Line> l = {
        {1, 10, "CORTES DE FRANGO",
         {"PEITO DE FRANGO", "COXA DE FRANGO", "SOBRECOXA DE FRANGO", "ASA DE FRANGO", "COXINHA DA ASA",
          "FILÉ DE PEITO", "FRANGO INTEIRO", "MEIO DA ASA", "DORSO DE FRANGO", "PÉ DE FRANGO"},
         {"CONGELADO CX 20KG", "RESFRIADO CX 18KG", "IQF CX 15KG", "TEMPERADO CX 12KG", "EXPORTAÇÃO CX 20KG"}},
        {2, 20, "MIÚDOS",
         {"CORAÇÃO DE FRANGO", "MOELA DE FRANGO", "FÍGADO DE FRANGO", "PESCOÇO DE FRANGO", "LÍNGUA SUÍNA",
          "RIM SUÍNO", "FÍGADO BOVINO", "BUCHO BOVINO", "RABO BOVINO", "MOCOTÓ"},
         {"CONGELADO CX 10KG", "RESFRIADO CX 12KG", "BANDEJA CX 15KG", "GRANEL CX 20KG", "EXPORTAÇÃO CX 18KG"}},
        {3, 30, "CORTES SUÍNOS",
         {"PERNIL SUÍNO", "LOMBO SUÍNO", "PALETA SUÍNA", "COSTELA SUÍNA", "BARRIGA SUÍNA",
          "FILÉ MIGNON SUÍNO", "CARRÉ SUÍNO", "PANCETA", "TOUCINHO", "COPA LOMBO"},
         {"CONGELADO CX 20KG", "RESFRIADO CX 18KG", "SEM OSSO CX 22KG", "COM OSSO CX 25KG", "EXPORTAÇÃO CX 20KG"}},
        {4, 40, "EMBUTIDOS",
         {"LINGUIÇA TOSCANA", "LINGUIÇA CALABRESA", "SALSICHA HOT DOG", "MORTADELA", "SALAME ITALIANO",
          "PRESUNTO COZIDO", "APRESUNTADO", "BACON EM MANTA", "LINGUIÇA DE FRANGO", "PAIO"},
         {"CX 10KG", "CX 12KG", "CX 15KG", "FATIADO CX 10KG", "GRANEL CX 20KG"}},
        {5, 50, "CORTES BOVINOS",
         {"ALCATRA", "PICANHA", "CONTRAFILÉ", "FRALDINHA", "MAMINHA",
          "COXÃO MOLE", "COXÃO DURO", "PATINHO", "ACÉM", "CUPIM"},
         {"RESFRIADO CX 25KG", "CONGELADO CX 25KG", "MATURADO CX 20KG", "PORCIONADO CX 15KG", "EXPORTAÇÃO CX 27KG"}},
        {6, 60, "INDUSTRIALIZADOS",
         {"HAMBÚRGUER BOVINO", "HAMBÚRGUER DE FRANGO", "EMPANADO DE FRANGO", "ALMÔNDEGA", "KIBE",
          "NUGGETS", "STEAK DE FRANGO", "CARNE MOÍDA", "ISCAS DE FRANGO", "FRANGO DESFIADO"},
         {"CX 10KG", "CX 12KG", "FOOD SERVICE CX 15KG", "CX 18KG", "CX 20KG"}},
    };
    return l;
}

struct Product {
    int seq;
    QString code;
    QString name;
    int line;
    double weight;   // kg per box, before the box's own variation
    int pieces;
    // Running sum of the product weights divided by their total, so it rises along the vector and
    // the last product's value is 1.0.
    double pull;     // cumulative popularity, for picking
};

// Whole days from the 1899-12-30 epoch, so a plain date lands on midnight; the same base the DATE
// columns use.
double toDays(const QDate &d) { return double(QDate(1899, 12, 30).daysTo(d)); }

// Draws every product's code, weight, pieces and popularity. It is the first user of rng, because
// the small tables before it draw nothing.
std::vector<Product> makeProducts(Rng &rng)
{
    std::vector<Product> out;
    // Every code drawn so far; a duplicate is redrawn, so CODIGO_PRODUTO stays unique.
    std::set<int> codes;
    double total = 0;
    int seq = 1;
    for (const Line &l : lines())
        for (const char *cut : l.cuts)
            for (const char *pack : l.packs) {
                // Codes of one to five digits, so that ordering them as text and as
                // numbers differ, as in a plant's catalogue grown over the years.
                int code = 0;
                do {
                    const int r = rng.below(10);
                    // Two in ten codes fall in 1..99, four in 100..999 and four in 1000..99999.
                    // With about 60 of the 300 products aiming at only 99 small codes, the retry
                    // loop runs more often there but still ends.
                    code = r < 2 ? rng.between(1, 99) : r < 6 ? rng.between(100, 999) : rng.between(1000, 99999);
                } while (!codes.insert(code).second);
                Product p;
                p.seq = seq++;
                p.code = QString::number(code);
                p.name = QString::fromUtf8(cut) + QLatin1Char(' ') + QString::fromUtf8(pack);
                p.line = l.seq;
                p.weight = 10.0 + rng.unit() * 20.0;
                p.pieces = rng.between(1, 40);
                // Weights are 1, 1/2, ..., 1/8, so the most popular products are picked up to
                // eight times as often as the least.
                total += 1.0 / (1 + rng.below(8)); // a few products sell most
                p.pull = total;
                out.push_back(p);
            }
    // Normalises the running sums to [0, 1] only after all are known, because the total is needed
    // first.
    for (Product &p : out)
        p.pull /= total;
    return out;
}

const Product &pickProduct(const std::vector<Product> &ps, Rng &rng)
{
    const double u = rng.unit();
    // Finds the first product whose cumulative pull is at least u. With pulls .1, .3 and 1.0, u =
    // .25 picks the second.
    auto it = std::lower_bound(ps.begin(), ps.end(), u, [](const Product &p, double v) { return p.pull < v; });
    // end() can only be reached if rounding left the last pull below u; the last product then
    // takes it.
    return it == ps.end() ? ps.back() : *it;
}

struct Pallet {
    int day;        // days before today
    int product;    // index into products
    int warehouse;
    int boxes;
    int madeBefore; // production days before the print date
    bool shipped;
};

// The embedded sink: one SQLite file per schema, a transaction on each, one
// prepared INSERT per table.
class SqliteSink : public detail::DataSink, private detail::RowWriter {
public:
    explicit SqliteSink(const QString &dir) : m_dir(dir) {}

    // Opens, or reuses, the schema's file and prepares one INSERT with numbered placeholders
    // ?1..?N in column order. The sink itself is returned as the writer, so RowWriter is reachable
    // only through here.
    detail::RowWriter &table(const QString &schema, const QString &table, const QStringList &columns, bool bulk) override
    {
        // The previous table's statement is released before a new one is prepared, possibly on the
        // same file.
        m_insert.reset();
        sql::File &f = file(schema, bulk);
        QStringList marks;
        // Example: three columns give "?1, ?2, ?3", matching the 1-based indexes the cell methods
        // bind.
        for (int i = 1; i <= columns.size(); ++i)
            marks << QStringLiteral("?%1").arg(i);
        m_insert = std::make_unique<sql::Statement>(f.handle(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                                     .arg(table, columns.join(QStringLiteral(", ")),
                                                                          marks.join(QStringLiteral(", "))));
        m_cell = 0;
        return *this;
    }

    // Releases the statement before committing, then commits each file's transaction opened in
    // file(). Clearing the list closes the files.
    void finish() override
    {
        m_insert.reset();
        for (auto &[name, f] : m_files)
            f->exec(QStringLiteral("COMMIT"));
        m_files.clear();
    }

private:
    // A linear search is enough for the handful of schemas. Each file gets one transaction, so all
    // rows of one schema are committed together in finish().
    sql::File &file(const QString &schema, bool bulk)
    {
        for (auto &[name, f] : m_files)
            if (name == schema)
                return *f;
        auto f = std::make_unique<sql::File>(schemaFile(m_dir, schema), false);
        if (bulk) {
            // A new database: nothing to roll back to (a failed creation goes whole).
            f->exec(QStringLiteral("PRAGMA journal_mode=OFF"));
            f->exec(QStringLiteral("PRAGMA synchronous=OFF"));
            f->exec(QStringLiteral("PRAGMA cache_size=-65536"));
        }
        f->exec(QStringLiteral("BEGIN"));
        m_files.emplace_back(schema, std::move(f));
        return *m_files.back().second;
    }

    // m_cell counts up from 0, so the first cell binds to ?1. Writing more cells than the table
    // has columns binds past the last placeholder.
    void null() override { m_insert->bindNull(++m_cell); }
    void integer(qint64 v) override { m_insert->bind(++m_cell, v); }
    void real(double v) override { m_insert->bind(++m_cell, v); }
    void date(double days) override { m_insert->bind(++m_cell, days); }
    void text(const QString &v) override { m_insert->bind(++m_cell, v); }
    void blob(const QByteArray &v) override { m_insert->bindBlob(++m_cell, v); }
    // Runs the insert with the cells bound so far and restarts the count for the next row.
    void endRow() override
    {
        m_insert->run();
        m_cell = 0;
    }

    QString m_dir;
    // One open file per schema, in the order first used; finish() commits them in that order.
    std::vector<std::pair<QString, std::unique_ptr<sql::File>>> m_files;
    std::unique_ptr<sql::Statement> m_insert;
    int m_cell = 0;
};

} // namespace

namespace detail {

// Also called at the start of generateRows, which another sink can call without going through
// generate.
void checkOptions(const Options &opts)
{
    if (opts.labels < 0)
        throw platform::Exception(QStringLiteral("the number of labels must not be negative"));
    if (!opts.today.isValid())
        throw platform::Exception(QStringLiteral("no valid reference day for the print dates"));
}

void generateRows(DataSink &sink, const Options &opts, GenerateStats &st)
{
    checkOptions(opts);
    // Seeded here, after the checks; the small tables draw nothing, so products and labels depend
    // only on the seed and today.
    Rng rng(opts.seed);
    const double today = toDays(opts.today);

    // Small tables.
    {
        RowWriter &emp = sink.table(QStringLiteral("ORVEX_FIS"), QStringLiteral("EMPRESA"),
                                    {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("RAZAO_SOCIAL"), QStringLiteral("UF"),
                                     QStringLiteral("LOGOTIPO")}, false);
        // Logos are built from fixed initials and colours, not from rng, so they are the same for
        // every seed.
        for (const Company &c : companies()) {
            emp.integer(c.code);
            emp.text(QString::fromUtf8(c.name));
            emp.text(QString::fromLatin1(c.uf));
            emp.blob(makeLogoBmp(QString::fromLatin1(c.initials), c.color));
            emp.endRow();
            ++st.companies;
        }
        // Pending accounting inconsistencies, so that the accounting road shows rows.
        RowWriter &inc = sink.table(QStringLiteral("ORVEX_FIS"), QStringLiteral("INCONSISTENCIA_PENDENTE"),
                                    {QStringLiteral("CODIGO_EMPRESA"), QStringLiteral("DATA"), QStringLiteral("CHAVE"),
                                     QStringLiteral("ESPECIE"), QStringLiteral("DOCUMENTO"), QStringLiteral("DESCRICAO_ERRO")},
                                    false);
        // Fixed rows; only their dates follow today, at today minus daysAgo (0 is today itself).
        const struct { int emp; int daysAgo; int key; const char *kind; const char *doc; const char *text; } pend[] = {
            {1, 1, 48213, "NF ENTRADA", "000123456", "Conta contábil não cadastrada para o CFOP 1101."},
            {1, 1, 48214, "NF ENTRADA", "000123457", "Centro de custo inativo para a conta 3.1.01.002."},
            {1, 0, 51877, "NF SAIDA", "000987654", "Histórico padrão 215 sem conta de contrapartida."},
            {1, 0, 51878, "TRANSFERENCIA", "TR-2024-77",
             "Lote contábil já encerrado para o período informado. O lançamento de transferência entre "
             "almoxarifados não pôde ser gravado porque o período contábil do mês anterior foi fechado pela "
             "controladoria; reabra o período ou altere a data do documento e processe a integração novamente."},
            {2, 2, 7731, "NF SAIDA", "000045120", "Conta de receita não informada no produto 7731."},
        };
        for (const auto &p : pend) {
            inc.integer(p.emp);
            inc.date(today - p.daysAgo);
            inc.integer(p.key);
            inc.text(QString::fromLatin1(p.kind));
            inc.text(QString::fromLatin1(p.doc));
            inc.text(QString::fromUtf8(p.text));
            inc.endRow();
        }
        RowWriter &alm = sink.table(QStringLiteral("ORVEX_MAT"), QStringLiteral("ALMOXARIFADO"),
                                    {QStringLiteral("CODIGO_ALMOXARIFADO"), QStringLiteral("CODIGO_EMPRESA"),
                                     QStringLiteral("DESCRICAO")}, false);
        for (const Company &c : companies())
            for (const auto &[code, name] : c.warehouses) {
                alm.integer(code);
                alm.integer(c.code);
                alm.text(QString::fromUtf8(name));
                alm.endRow();
                ++st.warehouses;
            }
        RowWriter &perm = sink.table(QStringLiteral("ORVEX"), QStringLiteral("USUARIO_EMPRESA"),
                                     {QStringLiteral("USUARIO"), QStringLiteral("CODIGO_EMPRESA")}, false);
        for (const Company &c : companies()) {
            // A company with no share of the labels is granted only to ORVEX$ADMIN; the others to
            // PUBLIC.
            perm.text(c.share > 0 ? QStringLiteral("PUBLIC") : QStringLiteral("ORVEX$ADMIN"));
            perm.integer(c.code);
            perm.endRow();
        }
    }

    const std::vector<Product> products = makeProducts(rng);
    {
        RowWriter &lin = sink.table(QStringLiteral("ORVEX_VEN"), QStringLiteral("LINHA"),
                                    {QStringLiteral("SEQUENCIAL_LINHA"), QStringLiteral("CODIGO_LINHA"),
                                     QStringLiteral("DESCRICAO")}, false);
        for (const Line &l : lines()) {
            lin.integer(l.seq);
            lin.integer(l.code);
            lin.text(QString::fromUtf8(l.name));
            lin.endRow();
            ++st.lines;
        }
        RowWriter &pro = sink.table(QStringLiteral("ORVEX_VEN"), QStringLiteral("PRODUTO"),
                                    {QStringLiteral("SEQUENCIAL_PRODUTO"), QStringLiteral("CODIGO_PRODUTO"),
                                     QStringLiteral("DESCRICAO"), QStringLiteral("SEQUENCIAL_LINHA")}, false);
        for (const Product &p : products) {
            pro.integer(p.seq);
            pro.text(p.code);
            pro.text(p.name);
            pro.integer(p.line);
            pro.endRow();
            ++st.products;
        }
    }

    // Labels come in pallets of one product, warehouse and print day; whole
    // pallets leave the plant, older ones more often.
    std::vector<double> companyPull;
    // Running shares 0.45, 0.80, 1.0, 1.0. The last company adds 0, so its bound equals the
    // third's.
    double acc = 0;
    for (const Company &c : companies()) {
        acc += c.share;
        companyPull.push_back(acc);
    }
    const int spanDays = 180;
    // std::stable_sort below keeps the drawing order among pallets of the same day, so the label
    // order does not depend on the standard library's sort.
    std::vector<Pallet> pallets;
    qint64 planned = 0;
    // Loops until the boxes planned reach opts.labels. With 0 labels there are no pallets, and
    // LOTE_ENTRADA is still opened but gets no rows.
    while (planned < opts.labels) {
        Pallet p;
        p.day = rng.below(spanDays);
        p.product = pickProduct(products, rng).seq - 1;
        const double u = rng.unit() * acc;
        size_t ci = 0;
        // Picks the first company whose running share exceeds u. Since u < acc, which equals the
        // third bound, the index stops at 2 at most, and the company without warehouses is never
        // chosen. Example: u = 0.6 passes 0.45 and stops at 0.80, company 2.
        while (ci + 1 < companyPull.size() && companyPull[ci] <= u)
            ++ci;
        const auto &wh = companies()[ci].warehouses;
        p.warehouse = wh[rng.below(int(wh.size()))].first;
        // The last pallet is cut to what remains, so the label count is exactly opts.labels.
        // Example: 50 labels with a first pallet of 37 leaves a second of min(draw, 13) = 13.
        p.boxes = int(std::min<qint64>(rng.between(20, 60), opts.labels - planned));
        p.madeBefore = rng.between(0, 2);
        // The chance of shipping grows linearly from 1% for today's pallets to 10% for those 179
        // days old.
        p.shipped = rng.chance(0.01 + 0.09 * p.day / (spanDays - 1));
        planned += p.boxes;
        pallets.push_back(p);
    }
    // Oldest first, as the plant printed them.
    std::stable_sort(pallets.begin(), pallets.end(), [](const Pallet &a, const Pallet &b) { return a.day > b.day; });

    RowWriter &lab = sink.table(QStringLiteral("ORVEX_PCP"), QStringLiteral("LOTE_ENTRADA"),
                                {QStringLiteral("SEQUENCIAL_LOTE_ENTRADA"), QStringLiteral("SEQUENCIAL_PRODUTO"),
                                 QStringLiteral("CODIGO_ALMOXARIFADO"), QStringLiteral("ID_PALLET"),
                                 QStringLiteral("NUMERO_CAIXA"), QStringLiteral("PESO"), QStringLiteral("QUANTIDADE"),
                                 QStringLiteral("DATA_IMPRESSA"), QStringLiteral("DATA_PRODUCAO"),
                                 QStringLiteral("CANCELADO"), QStringLiteral("EXPEDIDO")},
                                true);
    // Numbers the labels from 1 across all pallets, in the printed order.
    qint64 seq = 0;
    // Pallet ids start at 500001, one per pallet.
    qint64 pallet = 500000;
    for (const Pallet &p : pallets) {
        ++pallet;
        const Product &pr = products[size_t(p.product)];
        const double printed = today - p.day;
        for (int b = 0; b < p.boxes; ++b) {
            ++seq;
            const bool cancelled = rng.chance(0.02);
            // A cancelled box is never shipped. Otherwise it ships with its pallet, or alone with
            // a 0.5% chance.
            const bool shipped = !cancelled && (p.shipped || rng.chance(0.005));
            // Each box weighs within ±8% of its product's weight, rounded to three decimals.
            // Example: 20 kg and unit 0.5 gives 20.000.
            const double w = std::round(pr.weight * (0.92 + 0.16 * rng.unit()) * 1000.0) / 1000.0;
            // The spread of ±2 is clamped back to 1..40, the range the products were drawn from.
            const int pieces = std::clamp(pr.pieces + rng.between(-2, 2), 1, 40);
            lab.integer(seq);
            lab.integer(pr.seq);
            lab.integer(p.warehouse);
            lab.integer(pallet);
            // Box numbers run from 1000001, one per label.
            lab.integer(1000000 + seq);
            lab.real(w);
            lab.integer(pieces);
            lab.date(printed);
            // Production falls 0 to 2 days before printing, the same for every box of a pallet.
            lab.date(printed - p.madeBefore);
            lab.integer(cancelled ? 1 : 0);
            lab.integer(shipped ? 1 : 0);
            lab.endRow();
            if (!cancelled && !shipped)
                ++st.labelsInStock;
        }
    }
    // seq ends at the number of rows written, which equals opts.labels.
    st.labels = seq;
    // Without finish the rows stay in uncommitted transactions.
    sink.finish();
}

} // namespace detail

GenerateStats generate(const QString &dir, const Options &opts)
{
    // Checked before any file is made, so bad options leave dir untouched.
    detail::checkOptions(opts);
    GenerateStats st;
    QElapsedTimer timer;
    timer.start();
    detail::createTables(dir);
    if (!opts.rolePassword.isEmpty())
        setRolePassword(dir, opts.rolePassword);
    {
        // The block destroys the sink, and with it its files, before the indexes are built on
        // those files.
        SqliteSink sink(dir);
        detail::generateRows(sink, opts, st);
    }
    // The load time includes creating the tables and storing the role password, since the timer
    // started before them.
    st.loadSeconds = timer.nsecsElapsed() / 1e9;
    timer.restart();
    // Indexes are made after the rows are loaded; true asks for the planner statistics too.
    detail::createIndexes(dir, true);
    st.indexSeconds = timer.nsecsElapsed() / 1e9;
    return st;
}

} // namespace hostdb
