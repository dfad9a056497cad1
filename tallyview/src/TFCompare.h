#pragma once
// Peerscope: the project goes to the results service, which compares it with everyone's.

#include "TFBasicSubmit.h"

class TFCompare : public TFBasicSubmit {
public:
    TFCompare(QWidget* owner, CProject* project);
};
