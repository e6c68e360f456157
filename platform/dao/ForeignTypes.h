#pragma once

namespace tvn::dao {

// Column types that only a foreign file holds (an earlier version's
// database read for the import), beside DataType: no table of the program
// has such a column, and the values of one are not read. A column of such
// a type can be declared and its type read back, so that a copy of a
// foreign table keeps what its columns were.
enum ForeignDataType { dbBinary = 9, dbGUID = 15, dbDecimal = 20 };

} // namespace tvn::dao
