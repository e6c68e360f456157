#pragma once

#include <QDialog>

namespace tvn::masters {

// The patient master: an empty window standing in for the real screen until
// it joins this branch.
class frmPatMaster : public QDialog {
    Q_OBJECT
public:
    explicit frmPatMaster(QWidget* parent = nullptr);

    void setFirstBoot(bool aFlag) { firstBoot_ = aFlag; }
    void setIsNewPat(bool bNewPat) { isNewPat_ = bNewPat; }
    bool IsNewPat() const { return isNewPat_; }
    void setPatID(long id);
    long PatID() const { return patId_; }
    bool PatInfoLoaded() const { return loaded_; }
    void setDataChanged(bool f) { dataChanged_ = f; }

signals:
    // Emitted once when the master has closed.
    void closedToChooser();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    bool firstBoot_ = false;
    bool isNewPat_ = false;
    bool loaded_ = false;
    bool dataChanged_ = false;
    bool closed_ = false;
    long patId_ = -1;
};

} // namespace tvn::masters
