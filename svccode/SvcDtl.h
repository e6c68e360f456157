#pragma once

#include <QString>
#include <array>

namespace tvn::svccode {

// The 25 detail values of one service, indexed 1 to 25 (index n is the
// column "dtl" + n in two digits). Values are short digit texts compared as
// whole texts, never as numbers: "2" and "02" differ. Flags use "1" no and
// "2" yes; an empty value means "not set".
class SvcDtl {
public:
    static constexpr int Count = 25;

    SvcDtl() = default;

    // The value at idx; an index outside 1..25 reads as an empty text.
    const QString& at(int idx) const { return (idx >= 1 && idx <= Count) ? v_[idx - 1] : empty(); }
    const QString& operator[](int idx) const { return at(idx); }
    // Sets the value at idx (1..25); an index outside is ignored. Returns
    // itself so that a record can be written in one expression.
    SvcDtl& set(int idx, const QString& value)
    {
        if (idx >= 1 && idx <= Count)
            v_[idx - 1] = value;
        return *this;
    }

    // "dtl01" .. "dtl25": the table column that stores index idx.
    static QString ColumnName(int idx);

    friend bool operator==(const SvcDtl&, const SvcDtl&) = default;

private:
    static const QString& empty();
    std::array<QString, Count> v_;
};

// Meanings of the indexes for home-visit nursing (service types "13", "63").
namespace dtl13 {
inline constexpr int OfficeKind
    = 1; // "1" station, "2" medical institution, "3" periodic-patrol collaboration
inline constexpr int Staff = 2; // "1" nurse, "2" assistant nurse, "3" therapist
inline constexpr int TimeCategory
    = 3; // "0" <20 min, "1" <30 min, "2" 30-60 min, "3" 60-90 min, "4" 90 min and more
inline constexpr int TimeOfDay = 4; // "1" normal, "2" early morning, "3" night, "4" late night
inline constexpr int Emergency = 5;
inline constexpr int SpecialManagement = 6; // "1" none, "2" I, "3" II
inline constexpr int TerminalCare = 7;
inline constexpr int ProvisionSystem = 8;
inline constexpr int HillyArea = 9;
inline constexpr int TwoStaff = 10; // "1" none, "2".."5" (I/II, under 30 min or not)
inline constexpr int FirstVisit = 11;
inline constexpr int DischargeGuidance = 12;
inline constexpr int CareWorkerCooperation = 13;
inline constexpr int SameBuilding = 14; // "1" none, "2" 10 %, "3" 15 %
inline constexpr int TherapistBeyondTwo = 15;
inline constexpr int DischargeGuidanceRemark = 16; // free text
inline constexpr int SystemReinforcement = 17; // "1" none, "2" I, "3" II
inline constexpr int PatrolBilling
    = 18; // "1" by the month, "2" by the day, "3" by the day with the day in the remark
inline constexpr int SpecialInstructionReduction = 19;
inline constexpr int AdditionsOnly = 20;
} // namespace dtl13

// Meanings of the indexes for in-home medical management ("31", "34").
namespace dtl31 {
inline constexpr int Profession = 1; // always "6" (nursing staff) from the panel
inline constexpr int Staff = 2; // "1" nurse, "2" assistant nurse
inline constexpr int SameBuilding = 3; // flag
} // namespace dtl31

} // namespace tvn::svccode
