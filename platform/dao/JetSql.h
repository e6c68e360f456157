#pragma once

#include <QString>

namespace tvn::dao {

// SQL the program writes in the Jet dialect, turned into SQLite SQL that keeps
// its meaning once registerJetFunctions() (JetFunctions.h) has been called on
// the connection:
//  - #yyyy/mm/dd# and #yyyy/mm/dd hh:nn:ss# date literals become the canonical
//    ISO text the database stores ('2009-04-01', '2009-04-01 10:30:00');
//  - "text" strings become 'text', [name] identifiers become "name";
//  - & concatenates with Jet's null rule (null counts as "" unless both are
//    null), / always divides as real numbers, \ and Mod round their operands
//    to whole numbers first, True/False are -1/0;
//  - LIKE uses Jet's wildcards (* ? # [a-z] [!x]) without regard to case;
//  - IIf(c, a, b) becomes CASE; the Jet functions are called through their
//    registered jet_ names, so SQLite's own date(), format(), instr() and
//    trim() are never reached by accident;
//  - TOP n becomes LIMIT n, DISTINCTROW becomes DISTINCT, DELETE * FROM and
//    DELETE t.* FROM become DELETE FROM, UPDATE a INNER JOIN b ON c SET ...
//    becomes UPDATE a SET ... FROM b WHERE c.
// Identifiers keep their case. Parameters are written '?' and counted.
struct JetSqlStatement {
    QString sql; // SQLite SQL; '?' parameters in order
    int parameterCount = 0;
};

// Translates one statement (a trailing ";" is allowed). Throws
// tvn::dao::Error(errSyntax, ...) on text it cannot read.
JetSqlStatement translateJetSql(const QString& jetSql);

// Translates a bare expression (FindFirst criteria, conditions of WHERE clauses).
QString translateJetExpression(const QString& jetExpr);

} // namespace tvn::dao
