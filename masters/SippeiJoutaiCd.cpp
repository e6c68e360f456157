/*
 * Keeps a fixed, in-memory list of coded conditions and offers two text helpers around it. The
 * list is built on first use and then shared by every caller. The clean-up helper checks only the
 * form of a code and does not consult the list, so a well-formed but unknown code passes it and is
 * dropped only when names are looked up. The clean-up returns one text while the lookup takes a
 * list, so its result has to be split at the blanks in between.
 */
#include "masters/SippeiJoutaiCd.h"

namespace tvn::masters {

const QList<SippeiJoutai>& SippeiJoutaiTable()
{
    // The initializer runs once, on the first call, and the list lives until the program ends, so
    // callers may keep the returned reference.
    static const QList<SippeiJoutai> table = [] {
        struct Row {
            const char16_t* table;
            const char16_t* code;
            const char16_t* name;
            const char16_t* supplement;
        };
        // Position matters here: a row's running number comes from its place, so code 41, the 21st
        // row, gets 21, and a row inserted above it would shift it to 22.
        static const Row rows[] = {
            { u"別表7", u"01", u"末期の悪性腫瘍", u"" },
            { u"別表7", u"02", u"多発性硬化症", u"" },
            { u"別表7", u"03", u"重症筋無力症", u"" },
            { u"別表7", u"04", u"スモン", u"" },
            { u"別表7", u"05", u"筋萎縮性側索硬化症", u"" },
            { u"別表7", u"06", u"脊髄小脳変性症", u"" },
            { u"別表7", u"07", u"ハンチントン病", u"" },
            { u"別表7", u"08", u"進行性筋ジストロフィー症", u"" },
            { u"別表7", u"09", u"パーキンソン病関連疾患",
                u"（進行性核上性麻痺、大脳皮質基底核変性症、パーキンソン病（ホーエン・ヤールの重症度分類がス"
                u"テー"
                u"ジ３以上であって生活機能障害度がⅡ度又はⅢ度のものに限る。））" },
            { u"別表7", u"10", u"多系統萎縮症",
                u"（線条体黒質変性症、オリーブ橋小脳萎縮症、シャイ・ドレーガー症候群）" },
            { u"別表7", u"11", u"プリオン病", u"" },
            { u"別表7", u"12", u"亜急性硬化性全脳炎", u"" },
            { u"別表7", u"13", u"ライソゾーム病", u"" },
            { u"別表7", u"14", u"副腎白質ジストロフィー", u"" },
            { u"別表7", u"15", u"脊髄性筋萎縮症", u"" },
            { u"別表7", u"16", u"球脊髄性筋萎縮症", u"" },
            { u"別表7", u"17", u"慢性炎症性脱髄性多発神経炎", u"" },
            { u"別表7", u"18", u"後天性免疫不全症候群", u"" },
            { u"別表7", u"19", u"頸髄損傷", u"" },
            { u"別表7", u"20", u"人工呼吸器を使用している状態の者", u"" },
            { u"別表8", u"41", u"在宅悪性腫瘍等患者指導管理を受けている状態にある者", u"" },
            { u"別表8", u"42", u"在宅気管切開患者指導管理を受けている状態にある者", u"" },
            { u"別表8", u"43", u"気管カニューレを使用している状態にある者", u"" },
            { u"別表8", u"44", u"留置カテーテルを使用している状態にある者", u"" },
            { u"別表8", u"45", u"在宅自己腹膜灌流指導管理を受けている状態にある者", u"" },
            { u"別表8", u"46", u"在宅血液透析指導管理を受けている状態にある者", u"" },
            { u"別表8", u"47", u"在宅酸素療法指導管理を受けている状態にある者", u"" },
            { u"別表8", u"48", u"在宅中心静脈栄養法指導管理を受けている状態にある者", u"" },
            { u"別表8", u"49", u"在宅成分栄養経管栄養法指導管理を受けている状態にある者", u"" },
            { u"別表8", u"50", u"在宅自己導尿指導管理を受けている状態にある者", u"" },
            { u"別表8", u"51", u"在宅人工呼吸指導管理を受けている状態にある者", u"" },
            { u"別表8", u"52", u"在宅持続陽圧呼吸療法指導管理を受けている状態にある者", u"" },
            { u"別表8", u"53", u"在宅自己疼痛管理指導管理を受けている状態にある者", u"" },
            { u"別表8", u"54", u"在宅肺高血圧症患者指導管理を受けている状態にある者", u"" },
            { u"別表8", u"55", u"人工肛門又は人工膀胱を設置している状態にある者", u"" },
            { u"別表8", u"56", u"真皮を越える褥瘡の状態にある者", u"" },
            { u"別表8", u"57", u"在宅患者訪問点滴注射管理指導料を算定している者", u"" },
            { u"他", u"91", u"超重症児", u"" },
            { u"他", u"92", u"準超重症児", u"" },
        };
        QList<SippeiJoutai> t;
        int no = 0;
        for (const Row& r : rows)
            t.append({ ++no, QString::fromUtf16(r.table), QString::fromUtf16(r.code),
                QString::fromUtf16(r.name), QString::fromUtf16(r.supplement) });
        return t;
    }();
    return table;
}

QString NormalizeSippeiJoutaiCds(const QString& codes)
{
    QStringList kept;
    for (const QString& piece : codes.split(u' ')) {
        const QString p = piece.trimmed();
        // The size test comes first so that p[1] exists. Double blanks yield empty pieces, which
        // fail it: "01  7 41" becomes "01 41". The explicit range also rejects full-width digits.
        if (p.size() == 2 && p[0] >= u'0' && p[0] <= u'9' && p[1] >= u'0' && p[1] <= u'9')
            kept << p;
    }
    return kept.join(u' ');
}

QString SippeiJoutaiNames(const QStringList& tableCodes)
{
    QStringList names;
    // Walking the table rather than the input gives each name once: 41, 01, 41 yields the name of
    // 01, then that of 41.
    for (const SippeiJoutai& row : SippeiJoutaiTable())
        if (tableCodes.contains(row.code))
            names << row.name;
    return names.join(u' ');
}

} // namespace tvn::masters
