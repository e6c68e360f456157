/*
 * Builds a search bar, an office grid and a row of buttons, and fills the grid from the main
 * database. Button clicks and double clicks on a row meet in cmdJob_Click, which searches, closes,
 * or goes on to openMaster. openMaster runs the office master modally and then reads the list
 * again with the search fields as they stand. The grid is the only copy of the rows, so the office
 * to edit is read back from its cells.
 */
#include "masters/frmPvdList.h"

#include "db/MainDatabase.h"
#include "masters/MasterScreenUi.h"
#include "masters/PvdRecord.h"
#include "masters/frmPvdMaster.h"
#include "platform/win/MsgBox.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvn::masters {

using namespace tvn::win;

frmPvdList::frmPvdList(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmPvdList"));
    setWindowTitle(QStringLiteral("事業所一覧"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(ScreenFont(10));

    const auto button = [this](int index, const QString& caption) {
        return AddArrayButton(cmdJob, this, "cmdJob", index, caption);
    };
    imText1 = new controls::ImText(this);
    imText1->setObjectName(QStringLiteral("imText1"));
    imText1->setMaxLength(10);
    imText2 = new controls::ImText(this);
    imText2->setObjectName(QStringLiteral("imText2"));
    imText2->setMaxLength(128);
    auto* search = new QGridLayout;
    search->addWidget(new QLabel(QStringLiteral("事業所番号/ステーションコード:"), this), 0, 0);
    search->addWidget(imText1, 0, 1);
    search->addWidget(new QLabel(QStringLiteral("事業所名:"), this), 1, 0);
    search->addWidget(imText2, 1, 1);
    search->addWidget(button(3, QStringLiteral("検索(&F)")), 0, 2, 2, 1);

    vasList = new controls::SpreadGrid(this);
    vasList->setObjectName(QStringLiteral("vasList"));
    vasList->setMaxCols(5);
    vasList->setMaxRows(0);
    const char16_t* headers[] = { u"ステーションコード", u"事業所番号", u"事業所名", u"", u"事業所種別" };
    const double widths[] = { 19, 12, 40, 2, 14 };
    for (int c = 1; c <= 5; ++c) {
        vasList->setColumnHeader(c, QString::fromUtf16(headers[c - 1]));
        vasList->setColumnWidthChars(c, widths[c - 1]);
        vasList->setColumnLocked(c, true);
    }
    // Column 4 keeps the raw selfFlg code; the user sees only column 5, the text made from it.
    vasList->setColumnHidden(4, true);
    vasList->setProtected(true);
    vasList->setMinimumSize(720, 360);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(button(4, QStringLiteral("自事業所(&S)")));
    buttons->addWidget(button(0, QStringLiteral("支援事業所(&N)")));
    buttons->addWidget(button(1, QStringLiteral("編集(&E)")));
    buttons->addStretch();
    buttons->addWidget(button(2, QStringLiteral("閉じる(&C)")));
    auto* all = new QVBoxLayout(this);
    all->addLayout(search);
    all->addWidget(vasList);
    all->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    cmdJob.connect(&QPushButton::clicked, this, [this](int i) { cmdJob_Click(i); });
    // The clicked row is made active first, because the edit branch of cmdJob_Click reads
    // activeRow().
    connect(vasList, &controls::SpreadGrid::cellDoubleClicked, this, [this](int, int row) {
        vasList->setActiveCell(1, row);
        cmdJob_Click(1);
    });

    LoadPvdList();
}

void frmPvdList::LoadPvdList()
{
    // Emptied before the read, so a failed read leaves no rows of an earlier search behind.
    vasList->setMaxRows(0);
    try {
        dao::DatabasePtr db = db::OpenMainDataBase();
        if (!db)
            return;
        // The qualifier is needed: the member of the same name hides the free function in here.
        const QList<PvdListRow> rows = masters::LoadPvdList(*db, imText1->text(), imText2->text());
        vasList->setMaxRows(int(rows.size()));
        for (int n = 1; n <= rows.size(); ++n) {
            const PvdListRow& r = rows[n - 1];
            vasList->setText(1, n, r.stationCd);
            vasList->setText(2, n, r.pvdNo);
            vasList->setText(3, n, r.pvdNm);
            vasList->setText(4, n, r.selfFlg);
            vasList->setText(5, n, PvdKindText(r.selfFlg));
        }
    } catch (const dao::Error& e) {
        MsgBox(QString::number(e.number()) + QStringLiteral(":") + e.description(), vbCritical);
    }
}

QString frmPvdList::GetPvdNoOfRow(int row) const
{
    return row >= 1 && row <= vasList->maxRows() ? vasList->text(2, row) : QString();
}

// For 2, setSelfFlag itself finds and loads the own office, and the master is not run when that
// fails. For the others setSelfFlag comes first, because setPvdNo loads at once and depends on the
// flag: 1 with "" starts a new office, -1 looks the number up. The master lives on the stack, so
// it must not get WA_DeleteOnClose.
void frmPvdList::openMaster(int selfFlag, const QString& pvdNo)
{
    frmPvdMaster master(this);
    bool show = true;
    if (selfFlag == 2)
        show = master.setSelfFlag(2) && !master.SelfError();
    else {
        master.setSelfFlag(selfFlag);
        master.setPvdNo(pvdNo);
    }
    if (show)
        master.exec();
    LoadPvdList();
}

void frmPvdList::cmdJob_Click(int index)
{
    switch (index) {
    case 0:
        openMaster(1, QString());
        break;
    case 1: {
        const int row = vasList->activeRow();
        if (vasList->maxRows() == 0 || row < 1)
            return;
        openMaster(-1, GetPvdNoOfRow(row));
        break;
    }
    case 4:
        openMaster(2, QString());
        break;
    case 3:
        LoadPvdList();
        break;
    case 2:
        close();
        break;
    }
}

// formToReturn_ is a QPointer, so an opener destroyed in the meantime reads as null and is
// skipped.
void frmPvdList::closeEvent(QCloseEvent* e)
{
    e->accept();
    if (formToReturn_)
        formToReturn_->show();
}

} // namespace tvn::masters

#include "moc_frmPvdList.cpp"
