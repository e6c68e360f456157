#pragma once

#include "claims/NpbStatement.h"

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace tvn::controls {
class ImNumber;
class ImText;
class SpreadGrid;
}

namespace tvn::claims {

// The line dialog "介護給付費明細情報編集画面": composes one statement line
// (code, name, units after an optional discount, times, total units and the
// 摘要) for the statement editor. It writes nothing to the database.
class frmEditNpbDetail : public QDialog {
    Q_OBJECT
public:
    explicit frmEditNpbDetail(QWidget* parent = nullptr);

    // Puts the code in and searches it as 検索 does.
    void setSvcCd(const QString& code);
    void setSvcNm(const QString& name);
    void setChanged(bool on) { changed_ = on; }
    bool Changed() const { return changed_; }
    // True only after 追加 passed its checks.
    bool DataAvailable() const { return dataAvailable_; }
    // The line 追加 stored.
    const NpbNewLine& line() const { return line_; }

    controls::ImText* imSvcCd;
    QPushButton* cmdSearch;
    controls::ImText* imSvcNm;
    controls::ImNumber* imPts;
    controls::ImNumber* imRate;
    controls::ImNumber* imPtsDiscounted;
    controls::ImNumber* imTimes;
    controls::ImNumber* imSvcPts;
    controls::ImText* imComment;
    QPlainTextEdit* txtExplain;
    QPushButton* cmdAdd;
    QPushButton* cmdCancel;
    controls::SpreadGrid* vasDtl;

    // 検索 and 追加 as their buttons run them; add() answers whether the
    // line passed its checks.
    void search();
    bool add();

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void RecalcPoints();
    void setPreview(int col, const QString& text);
    // No line to add: the preview's name, code and units emptied.
    void clearPreview();
    void setPtsDiscounted(qint64 v);
    void setSvcPts(qint64 v);

    bool changed_ = false;
    bool dataAvailable_ = false;
    bool filling_ = false;
    NpbNewLine line_;
};

} // namespace tvn::claims
