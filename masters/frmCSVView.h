#pragma once

#include "masters/CsvPatients.h"
#include "platform/controls/SpreadGrid.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace tvn::masters {

// The list "CSV一覧" of a patient CSV file of another program: one row per
// line, ticked when its patient (ID, name and reading) is not stored yet;
// "DB登録(&R)" adds the ticked lines as new patients. The lines are held in
// the list only; no file but the chosen one is read, none is written.
class frmCSVView : public QDialog {
    Q_OBJECT
public:
    explicit frmCSVView(QWidget* parent = nullptr);

    // Reads the file into the list. False after a failure (message shown);
    // the list is then empty.
    bool MakeTabFromCSV(const QString& path);
    // Adds the ticked lines in one transaction and writes the new patients'
    // numbers into the hidden column. The number added, or -1 after a
    // failure (message shown, nothing added).
    int RegCSVPatients();
    // The number of lines read.
    int lineCount() const { return CSVSpread->maxRows(); }

    controls::SpreadGrid* CSVSpread = nullptr;
    QLabel* CSVName = nullptr; // hidden: the chosen path, then the number of lines read
    QPushButton* AllChk = nullptr;
    QPushButton* RegCSV = nullptr;
    QPushButton* CancelCSVView = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void AllChk_Click();
    void RegCSV_Click();
    // Ticks the lines whose patient is not stored and unticks the others.
    void markMissing(dao::Database& db);

    bool centred_ = false;
};

// The import behind the patient chooser's button "Brellan" (OpenCSV): asks
// for the file, reads it into frmCSVView and shows the list modally over
// owner. A cancelled file dialog ends the import.
void OpenCSV_Click(QWidget* owner);

} // namespace tvn::masters
