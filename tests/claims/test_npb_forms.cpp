/*
 * Checks that a service type code leads to the right form id and record type id.
 */
#include "claims/NpbForms.h"

#include <gtest/gtest.h>

using namespace tvn::claims;

TEST(NpbForms, FormAndRecordTypeOfEachServiceType)
{
    struct Case {
        const char* type;
        const char* form;
        const char* recType;
    };
    // Types 63 and 34 share form 6. Types without a form, such as 43 and the empty one, give "0"
    // and an empty record type.
    for (const Case& c : { Case { "11", "1", "7131" }, Case { "13", "1", "7131" }, Case { "17", "1", "7131" },
             Case { "31", "1", "7131" }, Case { "21", "2", "7141" }, Case { "22", "3", "7151" },
             Case { "23", "4", "7161" }, Case { "63", "6", "7132" }, Case { "34", "6", "7132" },
             Case { "43", "0", "" }, Case { "18", "0", "" }, Case { "", "0", "" } }) {
        EXPECT_EQ(SvcTypeToFormId(QString::fromLatin1(c.type)), QString::fromLatin1(c.form)) << c.type;
        EXPECT_EQ(RecTypeIdOfSvcType(QString::fromLatin1(c.type)), QString::fromLatin1(c.recType)) << c.type;
    }
}
