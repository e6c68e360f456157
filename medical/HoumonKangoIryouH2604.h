#pragma once

#include <QString>
#include <QStringList>
#include <array>

namespace tvn::medical {

// The fee flags of one day of medical home-nursing visits: the base-fee
// types provided and their staff, the time category and every addition the
// day's visit rows mark. The rows of a day are fed in one after the other;
// each value merges into what earlier rows left: for most flags the higher
// text wins ("" < "1" no < "2" yes < "3" ...), for the staff type the lower
// code wins, and several pairs of flags form one three-state value ("1"
// none, "2", "3", where "3" beats "2"). Problems met on the way are
// collected in ErrorInfo().
//
// Base-fee types: 1 基本療養費Ⅰ, 2 Ⅱ (same building), 3 Ⅲ, 4 精神科Ⅰ,
// 5 精神科Ⅱ, 6 精神科Ⅲ (same building), 7 精神科Ⅳ. Staff types: "1" 看護師等,
// "2" 准看護師, "3" 専門研修, "4" PT等 (OT for the psychiatric types).
class clsHoumonKangoIryouH2604 {
public:
    clsHoumonKangoIryouH2604() { InitFlag(); }

    static constexpr int H2604KihonRyouyouhiTypeCount() { return 7; }
    static int KihonRyouyouhiTypeIndexH26_B(int type) { return type; }
    static int KihonRyouyouhiTypeIndexH26_M(int type) { return type + 3; }

    // The collected problems, one per line; when none were collected but no
    // staff type is set at all (the day has no first visit), the text that
    // says so; else "".
    QString ErrorInfo() const;

    void InitFlag();

    bool OverWriteMode() const { return overWrite_; }
    void setOverWriteMode(bool on) { overWrite_ = on; }
    bool DataFlag() const { return dataFlag_; }
    void setDataFlag(bool on) { dataFlag_ = on; }

    // A value from 1 to 7 marks that base-fee type; any other changes nothing.
    void setKihonRyouyouhi(const QString& value);
    bool KihonRyouyouhiFlag(int type);
    // True when one of the psychiatric types 4 to 7 is marked.
    bool Seishinka() const;
    void setShokuinShubetsu(int type, const QString& value);
    QString ShokuinShubetsu(int type);

    void setEnchoujikan(const QString& v) { merge(enchoujikan_, v); }
    QString Enchoujikan() const { return enchoujikan_; }
    // 2回 and 3回 form the pair behind NanbyoutouFukusuukaiHoumon.
    void setNanbyoutou2(const QString& v);
    void setNanbyoutou3(const QString& v);
    QString Nanbyoutou2() const { return nanbyoutou2_; }
    QString Nanbyoutou3() const { return nanbyoutou3_; }
    QString NanbyoutouFukusuukaiHoumon();
    void setNanbyoutouFukusuukaiHoumon(const QString& v);
    void setChoujikan(const QString& v) { merge(choujikan_, v); }
    QString Choujikan() const { return choujikan_; }
    void setKinkyuuHoumon(const QString& v) { merge(kinkyuuHoumon_, v); }
    QString KinkyuuHoumon() const { return kinkyuuHoumon_; }

    // 連絡体制 gives 24時間 "2", 対応体制 "3".
    void setNijuuyojikanTaiou(const QString& v);
    void setNijuuyojikanRenraku(const QString& v);
    QString NijuuyojikanTaiou() const { return nijuuyojikanTaiou_; }
    QString NijuuyojikanRenraku() const { return nijuuyojikanRenraku_; }
    QString NijuuyojikanKasan();
    void setNijuuyojikanKasan(const QString& v);

    // Special management: ordinary "2", high severity "3".
    void setJuushoushaFutuu(const QString& v);
    void setJuushoushaTakai(const QString& v);
    QString JuushoushaFutuu() const { return juushoushaFutuu_; }
    QString JuushoushaTakai() const { return juushoushaTakai_; }
    QString JuushoushaKasan();
    void setJuushoushaKasan(const QString& v);

    // Joint guidance at discharge: "2", with special-management guidance "3".
    void setTaiinjiKyoudoushidou(const QString& v);
    QString TaiinjiKyoudoushidou();
    void setTokubetsuKanriShidouKasan(const QString& v) { merge(tokubetsuKanriShidou_, v); }
    QString TokubetsuKanriShidouKasan() const { return tokubetsuKanriShidou_; }
    void setTaiinShien(const QString& v) { merge(taiinShien_, v); }
    QString TaiinShien() const { return taiinShien_; }
    void setZaitakukanjarenkeishidou(const QString& v) { merge(zaitakuRenkei_, v); }
    QString Zaitakukanjarenkeishidou() const { return zaitakuRenkei_; }

    // Information provision of kind 1 市区町村等, 2 学校, 3 医療機関等: "2"
    // followed by the destination when provided.
    void setJouhouTeikyouRyouyouhi(int kind, const QString& v);
    QString JouhouTeikyouRyouyouhi(int kind) const;
    // Tab-separated parts, each a digit 2, 3 or 4 (kind 1, 2, 3) followed by
    // the destination; other parts are ignored.
    void SetJouhouTeikyouRyouyouhiStatus(const QString& text);
    int GetJouhouTeikyouRyouyouhiTypeCount() const;

    void setKinkyuujiConference(const QString& v) { merge(kinkyuujiConference_, v); }
    QString KinkyuujiConference() const { return kinkyuujiConference_; }
    void setShuumatsukiSoudanshien(const QString& v) { merge(shuumatsuki_, v); }
    QString ShuumatsukiSoudanshien() const { return shuumatsuki_; }
    void setTerminalCare(const QString& v) { merge(terminalCare_, v); }
    QString TerminalCare() const { return terminalCare_; }
    void setNyuuyouji(const QString& v) { merge(nyuuyouji_, v); }
    QString Nyuuyouji() const { return nyuuyouji_; }
    void setFukusuumeiKangosi(const QString& v) { merge(fukusuumeiKangosi_, v); }
    QString FukusuumeiKangosi() const { return fukusuumeiKangosi_; }
    void setFukusuumeiJunkan(const QString& v) { merge(fukusuumeiJunkan_, v); }
    QString FukusuumeiJunkan() const { return fukusuumeiJunkan_; }

    // Keeps the day's most important multiple-staff kind (the order depends
    // on whether the day is psychiatric, so the base-fee type comes first).
    void setFukusuumeiHoumonKasan(const QString& v);
    QString FukusuumeiHoumonKasan() const { return fukusuumeiHoumon_; }
    void setFukusuumeiHoumonKasanKaisuu(const QString& v);
    QString FukusuumeiHoumonKasanKaisuu() const { return QString::number(fukusuumeiCount_); }

    // Time of day as a number: 2 or 3 夜間・早朝, 4 深夜, else neither.
    void setYakanSouchouShinyaKasan(const QString& v);
    QString YakanSouchouShinyaKasan();
    void setYakanSouchouKasan(const QString& v) { merge(yakanSouchou_, v); }
    QString YakanSouchouKasan() const { return yakanSouchou_; }
    void setShinyakasan(const QString& v) { merge(shinya_, v); }
    QString Shinyakasan() const { return shinya_; }
    void setJikanKubun(const QString& v) { merge(jikanKubun_, v); }
    QString JikanKubun() const { return jikanKubun_; }

    QString SeisinkaFukusuukai() const { return seisinkaFukusuukai_; }
    void setSanninIjou(const QString& v) { merge(sanninIjou_, v); }
    QString SanninIjou() const { return sanninIjou_; }
    void setSeisinJuushoKanja(const QString& v) { merge(seisinJuusho_, v); }
    QString SeisinJuushoKanja() const { return seisinJuusho_; }
    void setKinouKyouka(const QString& v) { merge(kinouKyouka_, v); }
    QString KinouKyouka() const { return kinouKyouka_; }
    void setKasanNomi(const QString& v) { merge(kasanNomi_, v); }
    QString KasanNomi() const { return kasanNomi_; }
    void setKangoKaigoShokuinRenkeiKyouka(const QString& v) { merge(renkeiKyouka_, v); }
    QString KangoKaigoShokuinRenkeiKyouka() const { return renkeiKyouka_; }

private:
    void merge(QString& stored, const QString& value, bool keepLower = false) const;
    static QString getThreeState(const QString& first, const QString& second);
    void setThreeState(QString& first, QString& second, const QString& value) const;
    void addError(const char* label, const QStringList& values);
    static bool typeInRange(int type) { return type >= 1 && type <= 7; }

    bool overWrite_ = false;
    QString errors_;
    bool dataFlag_ = false;
    std::array<QString, 7> types_;
    std::array<QString, 7> staff_;
    QString enchoujikan_, nanbyoutou2_, nanbyoutou3_, choujikan_, kinkyuuHoumon_;
    QString nijuuyojikanTaiou_, nijuuyojikanRenraku_, juushoushaFutuu_, juushoushaTakai_;
    QString taiinjiKyoudou_, tokubetsuKanriShidou_, taiinShien_, zaitakuRenkei_;
    std::array<QString, 3> jouhou_;
    QString kinkyuujiConference_, shuumatsuki_, terminalCare_, nyuuyouji_;
    QString fukusuumeiKangosi_, fukusuumeiJunkan_, fukusuumeiHoumon_;
    int fukusuumeiCount_ = 0;
    QString yakanSouchou_, shinya_, jikanKubun_, sanninIjou_, seisinJuusho_, kinouKyouka_;
    QString seisinkaFukusuukai_, kasanNomi_, renkeiKyouka_;
};

} // namespace tvn::medical
