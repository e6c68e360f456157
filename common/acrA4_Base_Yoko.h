#pragma once

#include "common/acrA4_Base.h"

namespace tvn {

// The empty A4 landscape page container: acrA4_Base turned on its side
// (after a missing driver, paper of 16837.795 x 11905.512 twips).
class acrA4_Base_Yoko : public acrA4_Base {
public:
    acrA4_Base_Yoko();
};

} // namespace tvn
