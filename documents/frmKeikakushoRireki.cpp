/*
 * Shows a patient's saved care plans in a modal dialog and gives the caller the key of the one
 * picked. ShowDialog reads the plans, fills the grid and blocks in exec(); the buttons then work
 * through takeSelection, which copies the current line into key_ and createDate_. Only the load
 * button sets chosen_, and chosen_ decides both ShowDialog's return value and what KeyID gives. A
 * preview also overwrites key_ and createDate_, but it leaves chosen_ false, so previewing and
 * then closing still counts as no choice.
 */
#include "documents/frmKeikakushoRireki.h"

#include "common/WindowUi.h"
#include "db/DbSession.h"
#include "documents/CarePlan.h"
#include "documents/DocumentPrint.h"
#include "documents/rptF8.h"
#include "platform/report/PreviewUi.h"
#include "platform/win/MsgBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tvn::documents {

frmKeikakushoRireki::frmKeikakushoRireki(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , showPreview([](report::Report& design, QWidget* owner) { report::showPreview(design, owner, true); })
{
    setObjectName(QStringLiteral("frmKeikakushoRireki"));
    setWindowTitle(QStringLiteral("訪問看護計画書履歴"));
    setFont(ScreenFont(10));
    vfaHistory = new controls::FlexGrid(this);
    vfaHistory->setObjectName(QStringLiteral("vfaHistory"));
    vfaHistory->setCols(2);
    vfaHistory->setFixedCols(0);
    vfaHistory->setFixedRows(1);
    vfaHistory->setRows(1);
    vfaHistory->setTextMatrix(0, 1, QStringLiteral("作成年月日"));
    // Zero width hides the key column; takeSelection still reads the key back from it.
    vfaHistory->setColWidthTwips(0, 0);
    vfaHistory->setColWidthTwips(1, 2400);
    vfaHistory->setSelectionBehavior(QAbstractItemView::SelectRows);
    const char16_t* captions[] = { u"プレビュー", u"読み込む", u"閉じる" };
    // The three arrays run in parallel: entry i of each describes the same button, and the loop
    // stores the new button in the member it points to.
    QPushButton** buttons[] = { &cmdPreview, &cmdLoad, &cmdCancel };
    const char* names[] = { "cmdPreview", "cmdLoad", "cmdCancel" };
    auto* row = new QHBoxLayout;
    for (int i = 0; i < 3; ++i) {
        *buttons[i] = new QPushButton(QString::fromUtf16(captions[i]), this);
        (*buttons[i])->setObjectName(QString::fromLatin1(names[i]));
        (*buttons[i])->setAutoDefault(false);
        row->addWidget(*buttons[i]);
    }
    auto* v = new QVBoxLayout(this);
    v->addWidget(vfaHistory, 1);
    v->addLayout(row);
    setFixedSize(360, 320);

    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
    // Without a current line the dialog stays open and chosen_ stays false.
    connect(cmdLoad, &QPushButton::clicked, this, [this] {
        if (!takeSelection())
            return;
        chosen_ = true;
        done(QDialog::Accepted);
    });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        chosen_ = false;
        done(QDialog::Rejected);
    });
    // Row 0 is the heading. Going through click() keeps a double click and the button on one path.
    connect(vfaHistory, &controls::FlexGrid::cellDoubleClickedAt, this, [this](int row, int) {
        if (row >= 1)
            cmdLoad->click();
    });
}

frmKeikakushoRireki::~frmKeikakushoRireki() = default;

int frmKeikakushoRireki::ShowDialog(
    QWidget* frmParent, qint32 lPatID, const QString& tblName, const QString& subTblName)
{
    Q_UNUSED(subTblName);
    parent_ = frmParent;
    // Cleared before every showing, because closing by the title bar does not pass through the
    // cancel handler.
    chosen_ = false;
    QList<PlanVersion> plans;
    const db::DbFault fault = db::ReadOnMainDatabase([&](dao::Database& db) {
        // Any table but f08 is refused before the history is read.
        if (tblName != u"f08")
            throw dao::Error(
                dao::errInputTableNotFound, QStringLiteral("文書の表ではありません: ") + tblName);
        plans = LoadPlanHistory(db, lPatID);
    });
    if (fault.isFault()) {
        db::ShowDbFault(fault);
        return 0;
    }
    // One heading row plus one per plan: three plans give four rows, with plans[0] in row 1.
    vfaHistory->setRows(1 + int(plans.size()));
    for (int i = 0; i < plans.size(); ++i) {
        vfaHistory->setTextMatrix(1 + i, 0, QString::number(plans[i].key));
        vfaHistory->setTextMatrix(
            1 + i, 1, plans[i].date ? plans[i].date->toString(QStringLiteral("yyyy/MM/dd")) : QString());
    }
    if (!plans.isEmpty())
        vfaHistory->select(1, 1);
    exec();
    return chosen_ ? 1 : 0;
}

bool frmKeikakushoRireki::takeSelection()
{
    const int r = vfaHistory->activeRow();
    if (r < 1 || r >= vfaHistory->rows())
        return false;
    key_ = qint32(vfaHistory->textMatrix(r, 0).toLongLong());
    // The format must match the one ShowDialog writes. The empty text of a plan without a date
    // does not parse and becomes nullopt.
    const QDate d = QDate::fromString(vfaHistory->textMatrix(r, 1), QStringLiteral("yyyy/MM/dd"));
    createDate_ = d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    return true;
}

void frmKeikakushoRireki::cmdPreview_Click()
{
    if (!takeSelection())
        return;
    rptF8 design;
    const db::DbFault fault = db::ReadOnMainDatabase([&](dao::Database& db) {
        // The plan is read again by its key; when no row is found, -1 is passed on as the ID.
        const std::optional<DocumentRow> plan = ReadDocumentRow(db, QStringLiteral("f08"), key_);
        design.PRF08Exec(
            db, plan ? qint32(plan->value(QStringLiteral("ID")).toInt()) : -1, QStringLiteral("1"));
    });
    if (fault.isFault()) {
        db::ShowDbFault(fault);
        return;
    }
    QString runFault;
    // A negative result means the run failed, with the reason in runFault; nothing is previewed
    // then.
    if (RunDocumentDesign(design, &runFault) < 0) {
        win::MsgBox(kDocumentPrintFailed + QStringLiteral("\r\n") + runFault, win::vbCritical);
        return;
    }
    showPreview(design, parent_ ? parent_ : this);
}

} // namespace tvn::documents

#include "moc_frmKeikakushoRireki.cpp"
