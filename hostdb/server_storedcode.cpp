// The host's stored code on a server, as PL/pgSQL: the same names (dots of a
// package member as "__"), arguments, results and ORA- texts as the SQLite
// functions of storedcode.cpp. Procedures are functions returning void.
//
// Session state lives with the server connection: the current company in the
// setting orvex.empresa, the session parameter rows and the NLS settings in
// temporary tables made by orvex.open_session(), which orvex_ora.on_logon()
// runs for the engine on every new connection. An enabled role is a
// session-level advisory lock, which no rollback undoes (a SET ROLE whose
// password is wrong must leave the session without the role although its
// statement fails) and which a standby takes too. Its key is an HMAC of the
// session (see orvex.chave_sessao) under a secret only the database's owner
// reads, so a login cannot take it without ORA_SET_ROLE: another session's
// key is no key of its own. (A session that enabled the role once knows its
// own key, and the password with it.)
//
// Every function names what it uses with its schema and runs with a fixed
// search_path, so the dialect's own functions and operators (schema orvex_ora,
// first on a client's search_path) never change what the stored code does.
#include "hostdb/server.h"

namespace hostdb::detail {

namespace {

const char kStoredCode[] = R"SQL(
-- The secret of the roles' lock keys, and what computes a key: the owner's
-- alone (the definer functions below run with its rights).
CREATE TABLE orvex.chave_papel (chave bytea NOT NULL);
REVOKE ALL ON orvex.chave_papel FROM PUBLIC;
INSERT INTO orvex.chave_papel (chave) VALUES (@CRYPTO@.gen_random_bytes(32));

-- The advisory lock key (two int4) of a role for this session: an HMAC of
-- the role, the process id and a random tag of the session (the setting
-- orvex.sessao, private to it), so another session's key, seen in pg_locks,
-- is no key for a later session of the same process id.
CREATE FUNCTION orvex.chave_sessao(papel text) RETURNS int[] LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    tag text := current_setting('orvex.sessao', true);
    h text;
BEGIN
    IF tag IS NULL OR tag = '' THEN
        tag := encode(@CRYPTO@.gen_random_bytes(16), 'hex');
        PERFORM set_config('orvex.sessao', tag, false);
    END IF;
    SELECT encode(@CRYPTO@.hmac(convert_to(format('%s %s %s', papel, pg_backend_pid(), tag), 'UTF8'), k.chave,
                                'sha256'), 'hex')
        INTO h FROM orvex.chave_papel k;
    IF h IS NULL THEN
        RAISE EXCEPTION '%', format('ORA-01979: missing or invalid password for role ''%s''', papel);
    END IF;
    RETURN ARRAY[('x' || substr(h, 1, 8))::bit(32)::int, ('x' || substr(h, 9, 8))::bit(32)::int];
END $f$;
REVOKE ALL ON FUNCTION orvex.chave_sessao(text) FROM PUBLIC;

-- The roles this session enabled: its lock under its own key.
CREATE FUNCTION orvex.papeis_sessao() RETURNS SETOF varchar(30) LANGUAGE plpgsql SECURITY DEFINER
SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    k int[] := orvex.chave_sessao('ORVEX_USER');
BEGIN
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid()
               AND l.granted AND l.objsubid = 2 AND l.classid::text::int8 = (k[1]::int8 & 4294967295)
               AND l.objid::text::int8 = (k[2]::int8 & 4294967295)) THEN
        RETURN NEXT 'ORVEX_USER'::varchar(30);
    END IF;
END $f$;

-- PBKDF2-HMAC-SHA256 (one block) for the older and the embedded stored forms.
-- Slow here (about 0.1 s per 20,000 iterations): new server hashes are bcrypt.
CREATE FUNCTION orvex.pbkdf2_sha256(senha text, salt bytea, iteracoes integer) RETURNS bit(256) LANGUAGE plpgsql
IMMUTABLE SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    k bytea := convert_to(senha, 'UTF8');
    u bytea;
    acc bit(256);
BEGIN
    u := @CRYPTO@.hmac(salt || '\x00000001'::bytea, k, 'sha256');
    acc := ('x' || encode(u, 'hex'))::bit(256);
    FOR i IN 2 .. iteracoes LOOP
        u := @CRYPTO@.hmac(u, k, 'sha256');
        acc := acc # ('x' || encode(u, 'hex'))::bit(256);
    END LOOP;
    RETURN acc;
END $f$;
REVOKE ALL ON FUNCTION orvex.pbkdf2_sha256(text, bytea, integer) FROM PUBLIC;

CREATE FUNCTION orvex.open_session() RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
    -- ORVEX.ORVEX_SESSION: the host's session parameter rows for the module.
    CREATE TEMP TABLE IF NOT EXISTS orvex_session (name varchar(100) NOT NULL, c_value varchar(4000),
        n_value numeric, d_value timestamp(0));
    CREATE TEMP TABLE IF NOT EXISTS nls_session_parameters (parameter varchar(30) PRIMARY KEY, value varchar(64));
    INSERT INTO pg_temp.nls_session_parameters (parameter, value)
        SELECT d.p, d.v FROM (VALUES ('NLS_LANGUAGE', 'AMERICAN'), ('NLS_TERRITORY', 'AMERICA'),
            ('NLS_DATE_FORMAT', 'DD-MON-RR'), ('NLS_NUMERIC_CHARACTERS', '.,')) AS d (p, v)
        WHERE NOT EXISTS (SELECT 1 FROM pg_temp.nls_session_parameters n WHERE n.parameter = d.p);
    CREATE OR REPLACE TEMP VIEW session_roles AS SELECT r AS role FROM orvex.papeis_sessao() AS p (r);
    PERFORM orvex.papeis_sessao(); -- the session's tag, from its start
END $f$;

-- Run by the engine on every new connection to the database, as a logon
-- trigger would be: the session's own tables, and their names as the
-- statements write them. A login without the host's schema gets nothing.
CREATE FUNCTION orvex_ora.on_logon() RETURNS SETOF text LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
    IF pg_catalog.has_schema_privilege('orvex', 'USAGE') THEN
        PERFORM orvex.open_session();
        RETURN NEXT 'ORVEX.ORVEX_SESSION';
    END IF;
END $f$;

-- ORVEX.SET_NLS_PARAMETERS: the suite's Brazilian language and formats.
CREATE FUNCTION orvex.set_nls_parameters() RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
    UPDATE pg_temp.nls_session_parameters SET value = CASE parameter
        WHEN 'NLS_LANGUAGE' THEN 'BRAZILIAN PORTUGUESE' WHEN 'NLS_TERRITORY' THEN 'BRAZIL'
        WHEN 'NLS_DATE_FORMAT' THEN 'DD/MM/YYYY' WHEN 'NLS_NUMERIC_CHARACTERS' THEN ',.'
        ELSE value END;
END $f$;

-- ORVEX.PKG_ORVEX.SET_EMPRESA(codigo): the session's current company (a whole
-- number; NULL clears it).
CREATE FUNCTION orvex.pkg_orvex__set_empresa(codigo numeric) RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
BEGIN
    IF codigo IS NOT NULL AND (codigo::text IN ('NaN', 'Infinity', '-Infinity') OR codigo <> trunc(codigo)
                               OR abs(codigo) > 9223372036854775807) THEN
        RAISE EXCEPTION '%', 'ORA-06502: PL/SQL: numeric or value error: number precision too large'
            || chr(10) || 'ORA-06512: at "ORVEX.PKG_ORVEX", line 12';
    END IF;
    PERFORM set_config('orvex.empresa', coalesce(codigo::text, ''), false);
END $f$;

-- A text argument converts as Oracle converts it for a NUMBER parameter.
CREATE FUNCTION orvex.pkg_orvex__set_empresa(codigo text) RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    n numeric;
BEGIN
    IF codigo IS NOT NULL THEN
        BEGIN
            n := btrim(codigo, E' \t\r\n\f\v')::numeric;
        EXCEPTION WHEN invalid_text_representation THEN
            n := 'NaN';
        END;
        IF n::text IN ('NaN', 'Infinity', '-Infinity') THEN
            RAISE EXCEPTION '%', 'ORA-06502: PL/SQL: numeric or value error: character to number conversion error'
                || chr(10) || 'ORA-06512: at "ORVEX.PKG_ORVEX", line 12';
        END IF;
    END IF;
    PERFORM orvex.pkg_orvex__set_empresa(n);
END $f$;

-- ORVEX.PKG_ORVEX.GET_EMPRESA: null until a company was set. (No fixed
-- search_path: a plain SQL function stays inlinable in a report's filter.)
CREATE FUNCTION orvex.pkg_orvex__get_empresa() RETURNS bigint LANGUAGE sql STABLE AS $f$
    SELECT CAST(NULLIF(pg_catalog.current_setting('orvex.empresa', true), '') AS bigint)
$f$;

-- ORVEX.PERMISSAO_EMPRESA(codigo): 1 when the connected user (or PUBLIC) was
-- granted the company, else 0.
CREATE FUNCTION orvex.permissao_empresa(codigo numeric) RETURNS integer LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $f$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM orvex.usuario_empresa
                             WHERE codigo_empresa = codigo AND usuario IN (upper(session_user), 'PUBLIC'))
           THEN 1 ELSE 0 END
$f$;

-- A text argument: its leading number, else 0 (no company has it).
CREATE FUNCTION orvex.permissao_empresa(codigo text) RETURNS integer LANGUAGE sql STABLE
SET search_path = pg_catalog, pg_temp AS $f$
    SELECT CASE WHEN codigo IS NULL THEN 0 ELSE orvex.permissao_empresa(coalesce(
        substring(codigo FROM '^\s*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)')::numeric, 0)) END
$f$;

-- ORVEX.PKG_ERRO.MENSAGEM_ERRO(texto): the wording to show for a raw error
-- text. First an Oracle error code of the text that has a wording, in the
-- order the codes appear; then a wording whose key text the error contains;
-- then the text of an application error (ORA-20000 to ORA-20999) as raised;
-- else a default that keeps the raw text.
CREATE FUNCTION orvex.pkg_erro__mensagem_erro(texto text) RETURNS text LANGUAGE plpgsql STABLE
SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    m text[];
    w text;
    app text := '';
    rest text;
    ws constant text := E' \t\r\n\f\v';
BEGIN
    IF texto IS NULL THEN
        RETURN NULL;
    END IF;
    FOR m IN SELECT regexp_matches(texto, 'ORA-([0-9]{5})', 'g') LOOP
        SELECT e.mensagem INTO w FROM orvex.erro_mensagem e WHERE e.codigo_erro = 'ORA-' || m[1];
        IF FOUND THEN
            RETURN w;
        END IF;
        IF app = '' AND m[1]::integer BETWEEN 20000 AND 20999 THEN
            -- The first place of this code is this one: no earlier code matched.
            rest := btrim(substring(texto FROM 'ORA-' || m[1] || '([^\n]*)'), ws);
            IF left(rest, 1) = ':' THEN
                rest := btrim(substr(rest, 2), ws);
            END IF;
            app := rest;
        END IF;
    END LOOP;
    SELECT e.mensagem INTO w FROM orvex.erro_mensagem e
        WHERE e.texto_contido IS NOT NULL AND strpos(lower(texto), lower(e.texto_contido)) > 0
        ORDER BY e.sequencial_mensagem LIMIT 1;
    IF FOUND THEN
        RETURN w;
    END IF;
    IF app <> '' THEN
        RETURN app;
    END IF;
    RETURN 'Erro não previsto. Informe o suporte técnico com o texto abaixo:' || chr(10) || texto;
END $f$;

-- The inconsistency procedures work on the session's current company, or on
-- every company while none (or 0) is set.
-- GRAVA_INCONSISTENCIA: lists the pending inconsistencies in
-- INCONSISTENCIA_CONTABILIZACAO (once each, however often it runs).
CREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    e bigint := orvex.pkg_orvex__get_empresa();
BEGIN
    INSERT INTO orvex_fis.inconsistencia_contabilizacao
        (codigo_empresa, data, chave, especie, documento, descricao_erro)
    SELECT p.codigo_empresa, p.data, p.chave, p.especie, p.documento, p.descricao_erro
    FROM orvex_fis.inconsistencia_pendente p
    WHERE (e IS NULL OR e <= 0 OR p.codigo_empresa = e)
      AND NOT EXISTS (SELECT 1 FROM orvex_fis.inconsistencia_contabilizacao i
                      WHERE i.codigo_empresa = p.codigo_empresa AND i.data = p.data
                        AND i.chave IS NOT DISTINCT FROM p.chave AND i.especie IS NOT DISTINCT FROM p.especie
                        AND i.documento IS NOT DISTINCT FROM p.documento
                        AND i.descricao_erro IS NOT DISTINCT FROM p.descricao_erro)
    ORDER BY p.sequencial_inconsistencia;
END $f$;

-- ZERA_INCONSISTENCIA: the pending inconsistencies were shown; clear them.
CREATE FUNCTION orvex_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void LANGUAGE plpgsql
SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    e bigint := orvex.pkg_orvex__get_empresa();
BEGIN
    DELETE FROM orvex_fis.inconsistencia_pendente p WHERE (e IS NULL OR e <= 0 OR p.codigo_empresa = e);
END $f$;

-- SET ROLE role IDENTIFIED BY password. Only ORVEX_USER exists; a wrong or
-- missing password leaves the session without it. SET ROLE NONE disables
-- every role. The password is checked against the stored form in
-- ORVEX.SENHA_PAPEL (bcrypt by pgcrypto's crypt(), or PBKDF2-HMAC-SHA256,
-- tagged or the older bare form) with the rights of the database's owner: a
-- login needs no right to read the hashes to enable the role. The engine
-- calls it through the protocol's function call, which no log writes out.
CREATE SCHEMA IF NOT EXISTS orvex_ora;
CREATE OR REPLACE FUNCTION orvex_ora.ora_set_role(papel text, senha text) RETURNS void LANGUAGE plpgsql
SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $f$
DECLARE
    r text := upper(papel);
    s record;
    p text[];
    k int[];
    ok boolean := false;
BEGIN
    IF papel IS NULL THEN
        RAISE EXCEPTION '%', 'ORA-00905: missing keyword';
    END IF;
    IF r <> 'NONE' AND r <> 'ORVEX_USER' THEN
        RAISE EXCEPTION '%', format('ORA-01919: role ''%s'' does not exist', r);
    END IF;
    -- Dropped before the outcome is known, and never rolled back.
    k := orvex.chave_sessao('ORVEX_USER');
    WHILE EXISTS (SELECT 1 FROM pg_catalog.pg_locks l WHERE l.locktype = 'advisory' AND l.pid = pg_backend_pid()
                  AND l.objsubid = 2 AND l.classid::text::int8 = (k[1]::int8 & 4294967295)
                  AND l.objid::text::int8 = (k[2]::int8 & 4294967295)) LOOP
        PERFORM pg_advisory_unlock_shared(k[1], k[2]);
    END LOOP;
    IF r = 'NONE' THEN
        RETURN;
    END IF;
    SELECT x.salt, x.iteracoes, x.hash INTO s FROM orvex.senha_papel x WHERE x.papel = r;
    IF FOUND AND senha IS NOT NULL THEN
        IF s.hash ~ '^\$2a\$[0-3][0-9]\$[./A-Za-z0-9]{53}$' THEN
            ok := @CRYPTO@.crypt(senha, s.hash) = s.hash;
        ELSIF s.hash ~ '^pbkdf2-sha256\$[1-9][0-9]{0,8}\$([0-9a-f]{2})+\$[0-9a-f]{64}$' THEN
            p := string_to_array(s.hash, '$');
            ok := orvex.pbkdf2_sha256(senha, decode(p[3], 'hex'), p[2]::integer) = ('x' || p[4])::bit(256);
        ELSIF s.hash ~ '^[0-9a-f]{64}$' AND s.salt ~ '^([0-9a-f]{2})*$' AND s.iteracoes BETWEEN 1 AND 999999999 THEN
            ok := orvex.pbkdf2_sha256(senha, decode(s.salt, 'hex'), s.iteracoes::integer) = ('x' || s.hash)::bit(256);
        END IF;
    END IF;
    IF NOT ok THEN
        RAISE EXCEPTION '%', format('ORA-01979: missing or invalid password for role ''%s''', r);
    END IF;
    PERFORM pg_advisory_lock_shared(k[1], k[2]);
END $f$;
)SQL";

} // namespace

QString serverStoredCode(const QString &cryptoSchema)
{
    QString s = QString::fromUtf8(kStoredCode);
    s.replace(QLatin1String("@CRYPTO@"), cryptoSchema);
    return s;
}

} // namespace hostdb::detail
