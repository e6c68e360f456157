#pragma once

#include "masters/UserPubExpKinds.h"
#include "platform/controls/ImText.h"
#include "platform/controls/VbControls.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace tvn::masters {

// The small dialog "公費情報変更" / "公費新規追加" in which a user-defined
// medical public-expense kind is entered: law number, name and benefit rate
// (the burden rate beside it follows). Confirming checks the entry and keeps
// it in the three properties.
class frmKouhiJouhouHenkou : public QDialog {
    Q_OBJECT
public:
    explicit frmKouhiJouhouHenkou(QWidget* parent = nullptr);

    // Fills the dialog for a new kind (aNew) or for a change of the kind
    // given, and shows it modally over aOwnerForm: 1 when the user
    // confirmed, 2 when the dialog was cancelled or closed.
    static int OpenForm(QWidget* aOwnerForm, int aHoubetuBangou, const QString& aKouhiMeishou,
        int aKyuufuritu, bool aNew, UserPubExpKind* confirmed);

    // Fills the boxes and captions as OpenForm does, without showing.
    void prepare(int aHoubetuBangou, const QString& aKouhiMeishou, int aKyuufuritu, bool aNew);

    int houbetuBangou() const { return kind_.lawNo; }
    QString KouhiMeishou() const { return kind_.name; }
    int Kyuufuritu() const { return kind_.rate; }
    UserPubExpKind kind() const { return kind_; }

    QLabel* lblOldInfo = nullptr;
    // 0 法別番号, 1 公費名称, 2 給付率(%), 3 負担率(%) (disabled, follows 2).
    controls::ControlArray<controls::ImText> txtEdit;
    controls::ControlArray<QPushButton> cmdJob; // 0 追加(&A)/変更(&A), 1 キャンセル

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Confirm();

    UserPubExpKind kind_;
};

} // namespace tvn::masters
