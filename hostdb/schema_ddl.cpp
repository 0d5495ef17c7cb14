#include "hostdb/schema_ddl.h"

namespace hostdb::ddl {

// Column types are Oracle's, so the engine reads NUMBER, VARCHAR2, DATE and
// BLOB columns as a real host's would be read. Surrogate keys are INTEGER
// PRIMARY KEY: SQLite then keys the rows by them without a second index.
// Foreign keys name tables of the same file only (SQLite cannot refer across
// attached files); the generator keeps the others consistent.
static std::vector<Schema> build()
{
    std::vector<Schema> s;

    s.push_back({QStringLiteral("ORVEX"),
        {
            // The session parameter rows (ORVEX.ORVEX_SESSION) are no table of
            // the file: each connection has its own (see storedcode.cpp).
            // Which user may work with which company (PUBLIC: everyone).
            QStringLiteral("CREATE TABLE USUARIO_EMPRESA ("
                           " USUARIO VARCHAR2(30) NOT NULL,"
                           " CODIGO_EMPRESA NUMBER(4) NOT NULL,"
                           " PRIMARY KEY (USUARIO, CODIGO_EMPRESA))"),
            // Wordings of errors: by Oracle error code, or by a text the error contains.
            QStringLiteral("CREATE TABLE ERRO_MENSAGEM ("
                           " SEQUENCIAL_MENSAGEM INTEGER PRIMARY KEY,"
                           " CODIGO_ERRO VARCHAR2(9),"
                           " TEXTO_CONTIDO VARCHAR2(200),"
                           " MENSAGEM VARCHAR2(2000) NOT NULL,"
                           " CHECK (CODIGO_ERRO IS NOT NULL OR TEXTO_CONTIDO IS NOT NULL))"),
            // Role passwords' hashes in their stored form (see hostdb/password.h);
            // SALT and ITERACOES only for the older form, a bare hex hash.
            QStringLiteral("CREATE TABLE SENHA_PAPEL ("
                           " PAPEL VARCHAR2(30) PRIMARY KEY,"
                           " SALT VARCHAR2(64),"
                           " ITERACOES NUMBER(8),"
                           " HASH VARCHAR2(200) NOT NULL)"),
        },
        {
            QStringLiteral("CREATE UNIQUE INDEX UK_ERRO_MENSAGEM_CODIGO ON ERRO_MENSAGEM (CODIGO_ERRO)"),
        },
        {
            QStringLiteral("INSERT INTO ERRO_MENSAGEM (CODIGO_ERRO, TEXTO_CONTIDO, MENSAGEM) VALUES"
                           " ('ORA-00001', NULL, 'Registro já cadastrado.'),"
                           " ('ORA-01400', NULL, 'Campo obrigatório não informado.'),"
                           " ('ORA-02291', NULL, 'Registro relacionado não encontrado.'),"
                           " ('ORA-02292', NULL, 'Registro possui dependentes e não pode ser excluído.'),"
                           " ('ORA-01017', NULL, 'Usuário ou senha inválidos.'),"
                           " ('ORA-01979', NULL, 'Senha inválida para a função de acesso ORVEX_USER.'),"
                           " ('ORA-01031', NULL, 'Usuário sem permissão para esta operação.'),"
                           " ('ORA-00942', NULL, 'Tabela ou visão inexistente.'),"
                           " ('ORA-00904', NULL, 'Coluna inexistente.'),"
                           " ('ORA-00900', NULL, 'Comando SQL inválido.'),"
                           " ('ORA-01722', NULL, 'Número inválido.'),"
                           " ('ORA-01843', NULL, 'Mês inválido.'),"
                           " ('ORA-01858', NULL, 'Data inválida.'),"
                           " ('ORA-01861', NULL, 'Data em formato diferente do esperado.'),"
                           " ('ORA-01008', NULL, 'Parâmetro da consulta não informado.'),"
                           " ('ORA-00054', NULL, 'Registro em uso por outro usuário. Tente novamente.'),"
                           " ('ORA-16000', NULL, 'Banco de dados aberto somente para leitura: nada foi alterado.'),"
                           " ('ORA-03113', NULL, 'A conexão com o banco de dados foi perdida.'),"
                           " ('ORA-03114', NULL, 'Sem conexão com o banco de dados.'),"
                           " ('ORA-12541', NULL, 'Servidor de banco de dados indisponível.'),"
                           " (NULL, 'no such table', 'Tabela ou visão inexistente.'),"
                           " (NULL, 'no such column', 'Coluna inexistente.'),"
                           " (NULL, 'syntax error', 'Comando SQL inválido.'),"
                           " (NULL, 'database is locked', 'Banco de dados ocupado por outro processo. Tente novamente.'),"
                           " (NULL, 'UNIQUE constraint failed', 'Registro já cadastrado.'),"
                           " (NULL, 'NOT NULL constraint failed', 'Campo obrigatório não informado.')"),
        }});

    s.push_back({QStringLiteral("ORVEX_FIS"),
        {
            QStringLiteral("CREATE TABLE EMPRESA ("
                           " CODIGO_EMPRESA NUMBER(4) PRIMARY KEY,"
                           " RAZAO_SOCIAL VARCHAR2(60) NOT NULL,"
                           " UF VARCHAR2(2),"
                           " LOGOTIPO BLOB)"),
            // What the accounting integration left pending; grava_inconsistencia
            // lists it, zera_inconsistencia clears it.
            QStringLiteral("CREATE TABLE INCONSISTENCIA_PENDENTE ("
                           " SEQUENCIAL_INCONSISTENCIA INTEGER PRIMARY KEY,"
                           " CODIGO_EMPRESA NUMBER(4) NOT NULL REFERENCES EMPRESA (CODIGO_EMPRESA),"
                           " DATA DATE NOT NULL,"
                           " CHAVE NUMBER(10),"
                           " ESPECIE VARCHAR2(30),"
                           " DOCUMENTO VARCHAR2(30),"
                           " DESCRICAO_ERRO VARCHAR2(4000))"),
            QStringLiteral("CREATE TABLE INCONSISTENCIA_CONTABILIZACAO ("
                           " CODIGO_EMPRESA NUMBER(4) NOT NULL,"
                           " DATA DATE NOT NULL,"
                           " CHAVE NUMBER(10),"
                           " ESPECIE VARCHAR2(30),"
                           " DOCUMENTO VARCHAR2(30),"
                           " DESCRICAO_ERRO VARCHAR2(4000))"),
        },
        {
            QStringLiteral("CREATE INDEX IX_INCONSISTENCIA_PENDENTE_EMP ON INCONSISTENCIA_PENDENTE (CODIGO_EMPRESA)"),
            QStringLiteral("CREATE INDEX IX_INCONSISTENCIA_CONTAB_DATA ON INCONSISTENCIA_CONTABILIZACAO (DATA, ESPECIE)"),
        },
        {}});

    s.push_back({QStringLiteral("ORVEX_VEN"),
        {
            QStringLiteral("CREATE TABLE LINHA ("
                           " SEQUENCIAL_LINHA INTEGER PRIMARY KEY,"
                           " CODIGO_LINHA NUMBER(6) NOT NULL,"
                           " DESCRICAO VARCHAR2(60) NOT NULL)"),
            // CODIGO_PRODUTO is the code people type: digits kept as text.
            QStringLiteral("CREATE TABLE PRODUTO ("
                           " SEQUENCIAL_PRODUTO INTEGER PRIMARY KEY,"
                           " CODIGO_PRODUTO VARCHAR2(20) NOT NULL,"
                           " DESCRICAO VARCHAR2(100) NOT NULL,"
                           " SEQUENCIAL_LINHA NUMBER(10) NOT NULL REFERENCES LINHA (SEQUENCIAL_LINHA))"),
        },
        {
            QStringLiteral("CREATE UNIQUE INDEX UK_LINHA_CODIGO ON LINHA (CODIGO_LINHA)"),
            QStringLiteral("CREATE UNIQUE INDEX UK_PRODUTO_CODIGO ON PRODUTO (CODIGO_PRODUTO)"),
            QStringLiteral("CREATE INDEX IX_PRODUTO_LINHA ON PRODUTO (SEQUENCIAL_LINHA)"),
            // A line's name and a product's name within its line are unique: with
            // these the stock report's order (line name, product name, print date)
            // is read straight from the indexes, so its first rows come at once
            // instead of after a sort of every label in stock.
            QStringLiteral("CREATE UNIQUE INDEX UK_LINHA_DESCRICAO ON LINHA (DESCRICAO)"),
            QStringLiteral("CREATE UNIQUE INDEX UK_PRODUTO_LINHA_DESCRICAO ON PRODUTO (SEQUENCIAL_LINHA, DESCRICAO)"),
        },
        {}});

    s.push_back({QStringLiteral("ORVEX_PCP"),
        {
            // One row per printed label (one box of product).
            QStringLiteral("CREATE TABLE LOTE_ENTRADA ("
                           " SEQUENCIAL_LOTE_ENTRADA INTEGER PRIMARY KEY,"
                           " SEQUENCIAL_PRODUTO NUMBER(10) NOT NULL,"
                           " CODIGO_ALMOXARIFADO NUMBER(6) NOT NULL,"
                           " ID_PALLET NUMBER(10),"
                           " NUMERO_CAIXA NUMBER(12) NOT NULL,"
                           " PESO NUMBER(12,3) NOT NULL,"
                           " QUANTIDADE NUMBER(6) NOT NULL,"
                           " DATA_IMPRESSA DATE NOT NULL,"
                           " DATA_PRODUCAO DATE,"
                           " CANCELADO NUMBER(1) DEFAULT 0 NOT NULL,"
                           " EXPEDIDO NUMBER(1) DEFAULT 0 NOT NULL)"),
        },
        {
            // Labels in stock by warehouse (so by company) and print date ...
            QStringLiteral("CREATE INDEX IX_LOTE_ENTRADA_ESTOQUE ON LOTE_ENTRADA"
                           " (CANCELADO, EXPEDIDO, CODIGO_ALMOXARIFADO, DATA_IMPRESSA)"),
            // ... by product and print date, a day's labels by warehouse (the
            // order the stock index gives labels of one day, so the report's
            // rows come in the same order whichever of the two it reads) ...
            QStringLiteral("CREATE INDEX IX_LOTE_ENTRADA_PRODUTO ON LOTE_ENTRADA"
                           " (SEQUENCIAL_PRODUTO, CANCELADO, EXPEDIDO, DATA_IMPRESSA, CODIGO_ALMOXARIFADO)"),
            // ... by print date alone, and the pallet and box look-ups of the plant.
            QStringLiteral("CREATE INDEX IX_LOTE_ENTRADA_DATA ON LOTE_ENTRADA (DATA_IMPRESSA)"),
            QStringLiteral("CREATE INDEX IX_LOTE_ENTRADA_PALLET ON LOTE_ENTRADA (ID_PALLET)"),
            QStringLiteral("CREATE UNIQUE INDEX UK_LOTE_ENTRADA_CAIXA ON LOTE_ENTRADA (NUMERO_CAIXA)"),
        },
        {}});

    s.push_back({QStringLiteral("ORVEX_MAT"),
        {
            QStringLiteral("CREATE TABLE ALMOXARIFADO ("
                           " CODIGO_ALMOXARIFADO NUMBER(6) PRIMARY KEY,"
                           " CODIGO_EMPRESA NUMBER(4) NOT NULL,"
                           " DESCRICAO VARCHAR2(60) NOT NULL)"),
        },
        {
            QStringLiteral("CREATE INDEX IX_ALMOXARIFADO_EMPRESA ON ALMOXARIFADO (CODIGO_EMPRESA, CODIGO_ALMOXARIFADO)"),
        },
        {}});
    return s;
}

const std::vector<Schema> &schemas()
{
    static const std::vector<Schema> s = build();
    return s;
}

} // namespace hostdb::ddl
