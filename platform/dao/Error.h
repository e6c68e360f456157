#pragma once

#include <QString>
#include <stdexcept>

namespace tvn::dao {

// Error numbers of the database engine that callers branch on.
enum ErrorNumber : int {
    errBadFileName = 52,
    errNoCurrentRecord = 3021,
    errDuplicateKey = 3022,
    errFileNotFound = 3024,
    errUpdateWithoutEdit = 3020,
    errReadOnly = 3027,
    errDatabaseLocked = 3006, // the database is exclusively locked by another user
    errTableLocked = 3008, // a table is opened exclusively by another user
    errTableExists = 3010,
    errInvalidPath = 3044,
    errFileInUse = 3045,
    errCannotOpenFile = 3051, // already opened exclusively by another user, or no permission
    errTooFewParameters = 3061,
    errSyntax = 3075,
    errInputTableNotFound = 3078,
    errFieldTooSmall = 3163, // the value is longer than the field's size
    errCannotUpdateField = 3164,
    errFieldExists = 3191,
    errInvalidOperation = 3219,
    // No transaction to commit or roll back: none was begun, or the engine
    // rolled the open one back on its own after a disk or network error (or
    // a full disk). Every write and the commit of such a transaction are
    // refused with this number until it is rolled back, so that nothing
    // written after the failure lands outside it.
    errNoTransaction = 3034,
    errNotSupported = 3251, // operation not supported for this type of object
    errItemNotFound = 3265,
    errRequiredNull = 3314, // a Required field is null
    errZeroLength = 3315, // an empty text in a field that does not allow it
    errUnrecognizedFormat = 3343, // not a database file
    errEngine = 3000, // an engine failure without a number of its own
    errInvalidArgument = 3001,
    errDiskFull = 3026,
    errDiskIo = 3043, // disk or network error
    errCorrupt = 3049, // the file may be damaged
    errCannotLockFile = 3050,
    errPrimaryKeyNull = 3058, // a field of the primary key is null
    errCannotExecuteSelect = 3065,
    errCharactersAfterEnd = 3142,
    errRecordDeleted = 3167,
    errDatabaseExists = 3204,
    errTableInUse = 3211,
    errUpdateLocked = 3218,
    errFieldInIndex = 3280, // a field that is part of an index cannot be deleted
    errValidationRule = 3317,
    errNumericOverflow = 3349,
    errObjectInvalid = 3420, // the object was closed
    errTypeConversion = 3421,
};

// A failure of the database layer, with the engine's number and a Japanese
// description that can be shown to the user as it is.
// unit names the unit of work (a named Transaction) whose transaction was
// lost, on a refusal that a lost transaction caused; "" otherwise.
class Error : public std::runtime_error {
public:
    Error(int number, const QString& description, const QString& unit = {})
        : std::runtime_error(description.toStdString())
        , number_(number)
        , description_(description)
        , unit_(unit)
    {
    }
    int number() const { return number_; }
    const QString& description() const { return description_; }
    const QString& unit() const { return unit_; }

private:
    int number_;
    QString description_;
    QString unit_;
};

} // namespace tvn::dao
