#include "data/utilities.h"
#include <QDateTime>

namespace data {

namespace {

const QString kDatabase = QStringLiteral("Data_Base");

// Text of a dynamically typed value, as the platform converts it.
QString variantText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return platform::FloatToStr(v.toDouble());
    case QMetaType::QDateTime:
        return platform::DateTimeToStr(platform::fromQDateTime(v.toDateTime()));
    case QMetaType::QDate:
        return platform::DateToStr(platform::fromQDate(v.toDate()));
    default:
        return v.toString();
    }
}

} // namespace

QString NomeEmpresa(double empresa)
{
    if (empresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query q(kDatabase);
    q.setSql({QStringLiteral("select RAZAO_SOCIAL NOME from ORVEX_FIS.EMPRESA WHERE Codigo_Empresa=:empresa")});
    q.paramByName(QStringLiteral("empresa")).setAsFloat(empresa);
    q.open();
    if (q.isEmpty())
        return {};
    QString name = q.fieldByName(QStringLiteral("NOME")).asString();
    for (QChar &c : name)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return name;
}

std::optional<QImage> LogotipoEmpresa()
{
    try {
        db::Query q(kDatabase);
        q.setSql({QStringLiteral("SELECT LOGOTIPO FROM ORVEX_FIS.EMPRESA"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = ORVEX.PKG_ORVEX.GET_EMPRESA")});
        q.open();
        if (q.isEmpty())
            return std::nullopt;
        const db::Field &logo = q.fieldByName(QStringLiteral("LOGOTIPO"));
        if (logo.isNull())
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(logo.value().asBlob(), "BMP"))
            return std::nullopt;
        return image;
    } catch (...) {
        return std::nullopt;
    }
}

db::Value BuscaCampo(const QString &Tabela, const QString &Campo, const QString &Chave, const QString &Filtro,
                     const QVariant &Valor)
{
    db::Query q(kDatabase);
    QStringList sql{QStringLiteral("SELECT ") + Campo + QStringLiteral(" FROM ") + Tabela + QStringLiteral(" WHERE ")
                    + Chave + QStringLiteral(" = :1")};
    if (!Filtro.isEmpty())
        sql << QStringLiteral("AND (") + Filtro + QStringLiteral(")");
    q.setSql(sql);
    q.paramByName(QStringLiteral("1")).setAsString(variantText(Valor));
    q.open();
    if (q.isEmpty())
        return {};
    return q.fields(0).value();
}

db::Value EmpresaAtual()
{
    db::Query q(kDatabase);
    q.setSql({QStringLiteral("select ORVEX.PKG_ORVEX.Get_Empresa EMPRESA from dual")});
    q.open();
    return db::Value::fromInteger(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

platform::TDateTime DataHoraServidor()
{
    db::Query q(kDatabase);
    q.setSql({QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL")});
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

void AtivaSecoesSQL(db::Query &Query, const QStringList &Tags, bool Ativar)
{
    Query.setSqlText(AtivaSecoesTexto(Query.sqlText(), Tags, Ativar));
}

QString ParametrosSessaoBDE()
{
    db::Query q(kDatabase);
    q.setSql({QStringLiteral("select * from orvex.orvex_session where name like '*BDE*%' order by n_value")});
    q.open();
    QString text;
    for (; !q.eof(); q.next()) {
        QString name = q.fieldByName(QStringLiteral("name")).asString();
        name.remove(QStringLiteral("*BDE*"), Qt::CaseSensitive);
        text += name + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString() + QStringLiteral("\r\n");
    }
    q.close();
    q.setSql({QStringLiteral("delete orvex.orvex_session where name like '*BDE*%'")});
    q.execSQL();
    return text;
}

} // namespace data
