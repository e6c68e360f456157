#pragma once

#include "platform/dao/Dao.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace tvn::masters {

// One medical insurance (m_med_ins_hist) as the patient master's fields hold
// it. A row has no start of its own: it follows the row that ends before it.
struct MedInsRow {
    QString med_insr_no;
    QString med_insr_nm;
    QString med_insd_no; // 記号・番号
    std::optional<QDate> valid_thru; // none: open-ended
    QString med_ins_type; // "1" 社保, "2" 国保, "3" 公費単独, "4" 後期, "10" 退職者, "" none
    QString med_ins_rate; // the share box's text (tenths); a stored share as stored
    QString ins_self_flg; // "1" 本人, "2" 家族, "3" 6歳, "4" 高齢一, "5" 高齢7, "" none

    bool operator==(const MedInsRow&) const = default;
};

// One line of the medical grid: the open-ended row first, then by end,
// latest first.
struct MedInsLine {
    qint32 id = -1;
    QString insrNo;
    QString insdNo;
    std::optional<QDate> validThru;
    QString rate;
};

QList<MedInsLine> LoadMedInsLines(dao::Database& db, qint32 patId);
// The row of the patient; nullopt when not found. A stored kind or class
// outside the lists reads as none.
std::optional<MedInsRow> LoadMedInsRow(dao::Database& db, qint32 patId, qint32 id);

// The benefit share the box gets when the kind or the class is chosen;
// nullopt where the box keeps its text.
std::optional<QString> DefaultMedInsRate(const QString& insType, const QString& selfFlg);

// What stands in the way of storing the row, line by line in grid order: an
// open-ended line while the row is open-ended too (the user may close it), or
// a line with the row's end. The row's own line is skipped on an update.
struct MedInsConflict {
    enum Kind { OpenEnded, SameEnd } kind;
    qint32 id;
};
QList<MedInsConflict> MedInsRowConflicts(
    const MedInsRow& r, bool isAdd, const QList<MedInsLine>& lines, qint32 selectedId);

// The first missing choice as a message ("" when the kind and the class are
// chosen), with its title.
std::pair<QString, QString> MedInsRowMissingChoice(const MedInsRow& r);

// The share box's text as the share it stores: a whole number of tenths
// from 0 to 10; nullopt for any other text.
std::optional<int> MedInsShareOf(const QString& text);

// The refusal of the share box's text as a message with its title ("" when
// MedInsShareOf takes it), asked before anything is stored or closed: a
// number (7.5 among them) outside the whole numbers 0 to 10 is told as out
// of range, any other text as no number.
std::pair<QString, QString> MedInsRowShareRefusal(const MedInsRow& r);

// An open-ended row to be closed on end by the save of a new open-ended row.
struct MedInsClosing {
    qint32 id;
    QDate end;
};

// Closes the rows of closings, then adds the row (isAdd, or when the row
// selectedId is gone) or updates it, all in one transaction: the old rows
// stay open when the new one cannot be stored. nullopt when MedInsShareOf
// refuses the share (nothing is stored or closed); throws on a database
// error and when a row to close is gone. Answers the row's id.
std::optional<qint32> SaveMedInsRow(dao::Database& db, qint32 patId, const MedInsRow& r, bool isAdd,
    qint32 selectedId, const QList<MedInsClosing>& closings = {});
void DeleteMedInsRow(dao::Database& db, qint32 patId, qint32 id);

} // namespace tvn::masters
