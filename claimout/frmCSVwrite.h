#pragma once

#include "claimout/CsvOutput.h"
#include "claimout/CsvWork.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <memory>

namespace tvn::claimout {

// The output settings kept for the program's run and in the settings file
// under the keys of the same names: the destination saved as default (a
// folder, or a removable volume's caption), the medium's index, and whether
// the notice before an output for transmission is shown ("True"/"False").
struct CsvOutputDefaults {
    QString CSVDefaultPath;
    QString CSVDefaultType;
    QString CSVTypeCaution;
};
CsvOutputDefaults& csvOutputDefaults();

// "ＣＳＶ出力": the medium and the destination of a checked work set, and
// the writing of it, one file or split over floppy disks.
class frmCSVwrite : public QDialog {
    Q_OBJECT
public:
    frmCSVwrite(const WorkSetCheck& set, QWidget* owner = nullptr);
    ~frmCSVwrite() override;

    int CSVResult() const { return result_; }
    QString outputPath() const { return outPath_; }
    int panel() const { return panel_; }

    void comCom_Click(int index);
    void optDrv_Click(int index);
    void lblDensou_DblClick();

    QRadioButton* optBaitai[4] {};
    QList<QRadioButton*> optDrv;
    QLabel* lblDensou = nullptr;
    QCheckBox* chkDir = nullptr;
    QPushButton* comCom[3] {};
    QProgressBar* ProgressBar1 = nullptr;
    QStackedWidget* panels = nullptr;
    QLabel* lblMai[2] {};
    QLabel* lblEnd = nullptr;

protected:
    // Esc (and a close) runs 中止 while it is offered; on the last panel,
    // where the file is written and 中止 is not offered, it closes as OK.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPanel(int panel);
    int medium() const;
    bool refresh(); // the chosen removable volume's sizes; false when none is mounted
    void afterRefresh(int fromPanel);
    void writeOne();
    void writeSplit();
    void askVolume(int volume);
    QString destinationFolder() const;
    bool chosenIsFolder() const { return chosen_ == drives_.size() - 1; }

    WorkSetCheck set_;
    QList<CsvDrive> drives_; // the removable volumes, then the free folder entry
    int chosen_ = -1; // none chosen yet
    int lastChosen_ = -1;
    QString folder_;
    bool loading_ = true;
    int panel_ = 1;
    int floppies_ = 0;
    int result_ = kCsvDone;
    QString outPath_;
    QList<QByteArray> lines_;
    std::unique_ptr<CsvSplitWriter> split_;
};

// "伝送確認": the notice before an output for transmission.
class frmCSVdensouOk : public QDialog {
    Q_OBJECT
public:
    explicit frmCSVdensouOk(QWidget* owner = nullptr);
    QCheckBox* chkNoMore = nullptr;
    QPushButton* cmdOk = nullptr;
};

// Checks the work set, shows the writer and deletes the work set: the
// writer's result, or the check's code when it is not kCsvDone.
int basFncWriteCSVM(QWidget* owner, const QString& baseName, CsvMode mode);

} // namespace tvn::claimout
