/*
 * Shows the lines of a patient CSV file in a grid and registers the ticked ones as patients.
 * OpenCSV_Click asks for the file, MakeTabFromCSV fills the grid and markMissing sets the first
 * ticks; the user may change them before RegCSVPatients rebuilds the patients from the cells and
 * hands them over in one call. Between reading and registering the grid is the only store, so its
 * column order has to match the field order that CsvPatient::fromFields takes.
 */
#include "masters/frmCSVView.h"

#include "common/WindowUi.h"
#include "db/MainDatabase.h"
#include "masters/MasterScreenUi.h"
#include "platform/win/FileDialog.h"
#include "platform/win/MsgBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

namespace {
// Columns of the list: the tick, the nine fields of a line, the number of
// the patient added for it, then any further fields of the line.
constexpr int kColTick = 1;
constexpr int kColFirstField = 2;
constexpr int kColPatId = 11;
constexpr int kFieldsShown = 9;

// Reads back the nine shown columns only; further fields of a line are displayed but do not reach
// the registration.
CsvPatient rowPatient(const controls::SpreadGrid& g, int row)
{
    QStringList fields;
    for (int c = kColFirstField; c < kColFirstField + kFieldsShown; ++c)
        fields << g.text(c, row);
    return CsvPatient::fromFields(fields);
}
} // namespace

frmCSVView::frmCSVView(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmCSVView"));
    setWindowTitle(QStringLiteral("CSV一覧"));
    setFont(ScreenFont(10));

    CSVSpread = new controls::SpreadGrid(this);
    CSVSpread->setObjectName(QStringLiteral("CSVSpread"));
    CSVSpread->setMaxCols(kColPatId);
    CSVSpread->setMaxRows(0);
    CSVSpread->setRowHeadersVisible(false);
    const char16_t* headers[] = { u"DB追加", u"患者ID", u"氏名", u"ﾌﾘｶﾞﾅ", u"性別", u"生年月日", u"年齢",
        u"郵便番号", u"住所", u"TEL", u"pat_id" };
    // Postal code and telephone somewhat wider than the classic list, so that
    // "100-0001" and "090-1234-5678" are not cut in the Japanese font.
    const double widths[] = { 5.75, 0, 12, 12, 3.87, 13.25, 4.12, 9, 36.75, 14, 0 };
    // A width of 0 in the table means that none is set. Only the tick column stays unlocked, so
    // the user can change the ticks but not the data that will be registered.
    for (int c = 1; c <= kColPatId; ++c) {
        CSVSpread->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        if (widths[c - 1] > 0)
            CSVSpread->setColumnWidthChars(c, widths[c - 1]);
        CSVSpread->setColumnLocked(c, c != kColTick);
    }
    CSVSpread->setColumnFormat(kColTick, controls::CellFormat::check());
    CSVSpread->setColumnHidden(kColPatId, true);
    CSVSpread->setProtected(true);
    CSVSpread->setMinimumSize(1090, 400);

    CSVName = new QLabel(this);
    CSVName->setObjectName(QStringLiteral("CSVName"));
    CSVName->hide();
    const auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // QDialog makes its push buttons auto-default; without this, Enter in the list could press
        // one of them.
        b->setAutoDefault(false);
        return b;
    };
    AllChk = button("AllChk", QStringLiteral("全患者選択(&S)"));
    RegCSV = button("RegCSV", QStringLiteral("DB登録(&R)"));
    CancelCSVView = button("CancelCSVView", QStringLiteral("閉じる(&C)"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(AllChk);
    buttons->addStretch();
    buttons->addWidget(RegCSV);
    buttons->addWidget(CancelCSVView);
    auto* all = new QVBoxLayout(this);
    all->addWidget(CSVSpread);
    all->addWidget(CSVName);
    all->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    connect(AllChk, &QPushButton::clicked, this, [this] { AllChk_Click(); });
    connect(RegCSV, &QPushButton::clicked, this, [this] { RegCSV_Click(); });
    connect(CancelCSVView, &QPushButton::clicked, this, [this] { close(); });
}

void frmCSVView::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Show events can come more than once. The flag limits the centring to the first, so that a
    // position chosen by the user is kept.
    if (!centred_) {
        centred_ = true;
        CenterForm(this);
    }
}

// Looks up columns 2 to 4 of every row and sets each tick anew, so ticks changed by hand are lost.
void frmCSVView::markMissing(dao::Database& db)
{
    for (int row = 1; row <= CSVSpread->maxRows(); ++row)
        CSVSpread->setChecked(kColTick, row,
            !FindPatId(db, CSVSpread->text(2, row), CSVSpread->text(3, row), CSVSpread->text(4, row)));
}

bool frmCSVView::MakeTabFromCSV(const QString& path)
{
    CSVName->setText(path);
    // Emptied before the file is read, so that a failed reading does not leave the lines of an
    // earlier file.
    CSVSpread->setMaxRows(0);
    HourglassPointer();
    QString error;
    const std::optional<CsvPatientsFile> file = ReadCsvPatients(path, &error);
    if (!file) {
        DefaultPointer();
        MsgBox(error, vbExclamation);
        return false;
    }
    const QList<QStringList>* lines = &file->lines;
    CSVSpread->setRedraw(false);
    CSVSpread->setMaxRows(int(lines->size()));
    for (int row = 1; row <= lines->size(); ++row) {
        const QStringList& fields = (*lines)[row - 1];
        // Index 8 goes to column 10 and index 9 to column 12, which keeps column 11 free for the
        // new patient's number. The grid is widened as longer lines turn up.
        for (int i = 0; i < fields.size(); ++i) {
            // Fields after the ninth go after the hidden column.
            const int col = i < kFieldsShown ? kColFirstField + i : kColPatId + 1 + (i - kFieldsShown);
            if (col > CSVSpread->maxCols())
                CSVSpread->setMaxCols(col);
            CSVSpread->setText(col, row, fields[i]);
        }
    }
    // Stays false when no database is given and when dao::Error is thrown. Both cases run on to
    // the lines below, so redrawing and the pointer are restored before the list is emptied: lines
    // without a worked-out tick must not be offered.
    bool ok = false;
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (db) {
            markMissing(*db);
            ok = true;
        }
    } catch (const dao::Error& e) {
        DefaultPointer();
        MsgBox(e.description(), vbExclamation);
    }
    CSVSpread->setRedraw(true);
    DefaultPointer();
    if (!ok) {
        CSVSpread->setMaxRows(0);
        return false;
    }
    CSVName->setText(QString::number(lines->size()));
    // Refused lines do not make the load fail; the accepted ones stay in the list.
    if (const QString refused = CsvRefusedLinesMessage(file->refused); !refused.isEmpty())
        MsgBox(refused, vbExclamation);
    return true;
}

void frmCSVView::AllChk_Click()
{
    for (int row = 1; row <= CSVSpread->maxRows(); ++row)
        CSVSpread->setChecked(kColTick, row, true);
}

int frmCSVView::RegCSVPatients()
{
    QList<int> rows;
    QList<CsvPatient> patients;
    for (int row = 1; row <= CSVSpread->maxRows(); ++row)
        if (CSVSpread->isChecked(kColTick, row)) {
            rows << row;
            patients << rowPatient(*CSVSpread, row);
        }
    // With nothing ticked the database is not opened, and the caller shows no message for 0.
    if (patients.isEmpty())
        return 0;
    HourglassPointer();
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db) {
            DefaultPointer();
            return -1;
        }
        const QList<qint32> ids = RegisterCsvPatients(*db, patients);
        // Relies on the ids coming back in the order of the patients handed over.
        for (qsizetype i = 0; i < ids.size(); ++i)
            CSVSpread->setText(kColPatId, rows[i], QString::number(ids[i]));
        DefaultPointer();
        return int(ids.size());
    } catch (const CsvLineError& e) {
        DefaultPointer();
        MsgBox(QStringLiteral("%1行目（患者ID %2）を登録できません。\r\n%3\r\n登録は行いませんでした。")
                   .arg(rows[e.index])
                   .arg(patients[e.index].code, e.description));
    } catch (const dao::Error& e) {
        DefaultPointer();
        MsgBox(e.description());
    }
    return -1;
}

void frmCSVView::RegCSV_Click()
{
    // The ticks are worked out again whatever the result. Lines just added are now stored and lose
    // their tick, so a second click does not add them twice.
    const int added = RegCSVPatients();
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (db)
            markMissing(*db);
    } catch (const dao::Error& e) {
        MsgBox(e.description(), vbExclamation);
    }
    if (added > 0)
        MsgBox(QString::number(added)
                + QStringLiteral(
                    "人の利用者を取り込みました\r\n取り込んだ利用者は「有効でない利用者も含めて表示」"
                    "をチェックすれば表示されます"),
            vbInformation);
}

void OpenCSV_Click(QWidget* owner)
{
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::OpenFile;
    request.flags = 6156; // file and path must exist, folder not changed, read-only box hidden
    request.fileName = QStringLiteral("*.CSV");
    request.filter = QStringLiteral("*.CSV");
    request.title = QStringLiteral("ファイル選択");
    request.owner = owner;
    const QString path = ShowFileDialog(request);
    if (path.isEmpty())
        return;
    frmCSVView view(owner);
    view.MakeTabFromCSV(path);
    view.exec();
}

} // namespace tvn::masters

#include "moc_frmCSVView.cpp"
