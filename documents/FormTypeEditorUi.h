#pragma once

#include "documents/DocumentEditorUi.h"

#include <QGridLayout>
#include <QList>
#include <QVBoxLayout>

namespace tvn::documents {

// What the care plan and the report editors share beyond the frame: the
// insurance (介護保険 / 医療保険) and 精神科 that make the form type, the
// patient with the care level, the station, the authors with their
// professions (long-term care only), and the care level's rules (Esc leaves
// none chosen; 経過的要介護 is gone from April 2010).
class FormTypeEditor : public DocumentEditor {
    Q_OBJECT
public:
    ~FormTypeEditor() override;

    // The form type the screen shows: "1" .. "4".
    QString fncGetFormType() const;

    // The one-line texts by the number of their column.
    controls::ControlArray<controls::ImText> imText1;
    // The free texts by the number of their column.
    controls::ControlArray<controls::ImTextMulti> imMemo1;
    // The dates by the number of their column: 0 the birth date, 1 the
    // creation date, then the editor's own.
    controls::ControlArray<controls::ImDate> imDate1;
    // The care level o10: the index is the code (0 自立 .. 8 要介護5).
    controls::ControlArray<controls::VbOptionButton> Option1;
    controls::ControlArray<controls::VbOptionButton> Option2; // 0 介護保険, 1 医療保険
    controls::VbCheckBox* chkSeisinka = nullptr;
    controls::ControlArray<controls::VbOptionButton> optEiseiZairyoHenko1; // 1 無, 2 有
    // 0 看護師, 1 保健士 (author 1); 2 理学療法士, 3 作業療法士, 4 言語聴覚士 (author 2).
    controls::ControlArray<controls::VbCheckBox> chkSakuseishaShokushu;
    controls::ControlArray<QLabel> lblSakuseisha; // 作成者, 作成者①, 作成者②

protected:
    FormTypeEditor(const QString& objectName, const QString& caption, QWidget* parent);

    // The top of the screen: the insurance row (with `extra` after 精神科),
    // the patient, the station (作成年月日 and the texts t02 .. t04 under
    // stationCaptions, with 殿 after t04 when addressee) and the frame's
    // buttons.
    void buildTop(QVBoxLayout* top, QWidget* extra, const QStringList& stationCaptions, bool addressee);
    controls::ImText* addText(int n, QWidget* parent, int minChars = 0);
    controls::ImTextMulti* addMemo(int n, QWidget* parent);
    controls::ImDate* addDate(int n, QWidget* parent);
    // The three author lines from row `row` of g: 作成者, then 作成者① and
    // 作成者② with their name fields (t<firstName>, t<secondName>) and
    // professions.
    void addAuthors(QGridLayout* g, int row, int firstName, int secondName);
    // The hygiene materials' 有 and 無 in a row of their own.
    QWidget* addHygieneNeed(const QString& caption, QWidget* parent);
    void showAuthors(bool visible);

    // The profession boxes from their strings ("2" ticked, anything else
    // not); the strings of the boxes for saving.
    void fillProfessions(const DocumentRow& row, const QString& first, const QString& second);
    void saveProfessions(DocumentValues& values, const QString& first, const QString& second) const;
    // 介護保険 or 医療保険 and 精神科 by the row's form type.
    void fillFormType(const DocumentRow& row);
    // From April 2010 経過的要介護 is hidden and not chosen.
    void hideTransitionalLevel();

    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace tvn::documents
