#pragma once

#include "schedule/ScheduleItem.h"

#include <QString>
#include <QStringList>

namespace tvn::schedule {

// One service kind of the schedule screen, in the order every lookup tests
// them.
struct SvcKind {
    int frame; // detail frame fraSvcDetail(frame), 1 to 13
    QString name; // full name: the pick-list text and the frame caption's first word
    QString shortName; // the text of the schedule items
    QString typeCd; // svc_type_cd; 短期入所療養介護 is "22" or "23" by facility (GetSvcTypeCd)
};

// The thirteen kinds, 居宅療養管理指導 (frame 1) to 主な日常生活上の活動 (frame 13).
const QList<SvcKind>& SvcKinds();
// The kind whose full or short name is name; nullptr for none.
const SvcKind* FindSvcKind(const QString& name);

// The short name of the kind named by the text before the first "-" of text
// (a full or short name); that text unchanged when it names no kind.
QString GetSvcShortName(const QString& text);
// The copy an item leaves when it is placed in another list: the kind's
// short name (GetSvcShortName of its text) and SubItems 1 to 30, no tag.
ScheduleItem ShortNamedCopy(const ScheduleItem& item);
// The svc_type_cd of a full or short name (the whole text): for
// 短期入所療養介護 "22" when facility is exactly "介護老人保健施設", else "23";
// "" for a name not in the table.
QString GetSvcTypeCd(const QString& name, const QString& facility);
// Whether a single-item pattern (its tag: svc_type_cd, "-", rec_id) belongs
// to the kind named (full or short name): the tag's code is the kind's
// svc_type_cd; for 短期入所療養介護 both "22" (介護老人保健施設) and "23".
bool PatternOfKind(const QString& tag, const QString& name);
// FilterTempList: the patterns of all (TempAllList) that belong to the kind
// named, in order.
QList<ScheduleItem> FilterTempList(const QList<ScheduleItem>& all, const QString& name);
// The full name of a svc_type_cd or short name ("22" and "23" both give
// 短期入所療養介護); any other text unchanged.
QString GetSvcNameByTypeCd(const QString& code);

// The caption of detail frame fraSvcDetail(frame): the kind's full name and
// " 内容詳細" (訪問介護 alone for frame 7); "" for frame 0 and unknown frames.
QString SvcFrameCaption(int frame);
// The frame that shows a kind: the first whose caption, cut at its first
// blank, equals name; 0 (the frame "現在、このサービスは提供されていません。")
// when none does or name is empty.
int FindSvcFrame(const QString& name);

// Kind properties, by full or short name.
bool SvcNeedsTimes(const QString& name); // 看介 通リ 訪介 通介: times required on validation
bool SvcStoresNoTimes(const QString& name); // 短療 短生 用具: no start and end time kept
bool SvcRefreshesNursStat(const QString& name); // 通所リハ 短期入所療養介護 通所介護 短期入所生活介護
// Frames 12 and 13 (その他, 主な日常生活上の活動) have no provider.
bool SvcFrameHasProvider(int frame);

// Whether placing an item of the kind named must be refused for want of a
// time: the kind needs times and start or end is empty.
bool SvcTimesMissing(const QString& name, const QString& start, const QString& end);
// The fields of an item that the panel does not write: start and end time
// (cleared for the kinds that keep none) and the chosen office's number
// ("" when none is chosen).
void StoreSvcTimesAndProvider(
    ScheduleItem& item, const QString& name, const QString& start, const QString& end, const QString& pvdNo);

// Welfare-tool kinds: code "1" to "12" and name; "" for values not in the table.
QString GetToolKindCd(const QString& name);
QString GetToolKindName(const QString& code);
// The twelve names in the order of the tool combo (移動用リフト seventh).
QStringList ToolComboNames();

// Plan-pattern letters: "A" to "I" for indexes 0 to 8, "" otherwise.
QString GetPatternLetter(int index);
// The combo entry of a pattern letter: "パターン " (one ASCII blank) and the letter.
QString PatternEntry(const QString& letter);
// The index of PatternEntry(letter) in entries, compared exactly; -1 for none.
int FindPatternIndex(const QStringList& entries, const QString& letter);

} // namespace tvn::schedule
