#pragma once

// How a failing comparison shows the values of Qt's and the program's own
// types: a text as text, an amount in yen, a date as a date, instead of the
// bytes of the object. tvn_test (cmake/Tavenna.cmake) includes this header
// first in every file of every test program, so that all of them print
// alike; a test includes nothing for it.

#include "platform/types/Currency.h"
#include "platform/types/DateTime.h"
#include "platform/types/Value.h"

#include <QDate>
#include <QString>
#include <ostream>
#include <string>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QDate& d, std::ostream* os)
{
    *os << (d.isValid() ? d.toString(Qt::ISODate).toStdString() : std::string("invalid date"));
}

namespace tvn {

// "1234 yen", "-0.5 yen".
inline void PrintTo(Currency c, std::ostream* os)
{
    *os << c.toString().toStdString() << " yen";
}

inline void PrintTo(const DateTime& d, std::ostream* os)
{
    *os << d.toIso().toStdString();
}

// The kind and the value: Null, Text("0123"), Int(3), Currency(1234 yen),
// Date(2020-04-01) ...
inline void PrintTo(const Value& v, std::ostream* os)
{
    switch (v.kind()) {
    case Value::Kind::Null:
        *os << "Null";
        return;
    case Value::Kind::Text:
        *os << "Text(";
        PrintTo(v.toString(), os);
        break;
    case Value::Kind::Int:
        *os << "Int(" << v.toString().toStdString();
        break;
    case Value::Kind::Double:
        *os << "Double(" << v.toString().toStdString();
        break;
    case Value::Kind::Currency:
        *os << "Currency(";
        PrintTo(v.toCurrency(), os);
        break;
    case Value::Kind::Date:
        *os << "Date(" << v.toString().toStdString();
        break;
    case Value::Kind::Bool:
        *os << "Bool(" << v.toString().toStdString();
        break;
    }
    *os << ')';
}

} // namespace tvn
