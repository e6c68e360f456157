#pragma once

#include <QString>
#include <QStringView>

struct sqlite3;

namespace tvn::dao {

// Registers on the connection the Jet functions that translated SQL calls
// (see JetSql.h), each under its "jet_" name (jet_format, jet_year, ...) and,
// where no SQLite function or keyword has the same name, also under its Jet
// name (IIf, Nz, Year, DateSerial, Val, Fix, ...). Jet semantics: dates are
// taken as the canonical ISO text or as serial day numbers and given back as
// canonical ISO text; a null argument gives null where Jet gives null; Jet's
// LIKE (jet_like), the & operator (jet_cat), the division operators (jet_div,
// jet_idiv, jet_mod, jet_pow) and the First/Last aggregates (jet_first,
// jet_last) are here too. A failing call (type mismatch, overflow) fails the
// statement with a Japanese message.
void registerJetFunctions(sqlite3* db);

// The name a Jet function is called by in translated SQL ("jet_year" for
// "Year", any case), or an empty text when it is not one of ours.
QString jetFunctionSqlName(QStringView jetName);

// Jet's LIKE: * any run, ? one character, # one digit, [abc] [a-z] [!x] a
// set; letters compared without regard to case.
bool jetLike(QStringView text, QStringView pattern);

} // namespace tvn::dao
