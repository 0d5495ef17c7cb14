#pragma once
// Table and index definitions of each schema file, and the fixed rows of the
// stored code. Internal to hostdb: createSchema and generate use them.
#include <QString>
#include <QStringList>
#include <vector>

namespace hostdb::ddl {

struct Schema {
    QString name;
    QStringList tables;  // CREATE TABLE statements, unqualified
    QStringList indexes; // CREATE INDEX statements, made after a bulk load
    QStringList rows;    // fixed INSERTs (error wordings)
};

const std::vector<Schema> &schemas();

} // namespace hostdb::ddl
