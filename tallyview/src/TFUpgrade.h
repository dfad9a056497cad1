#pragma once
// Hardware Upgrade: the project goes to the results service, which suggests faster
// accelerators for the same setup. Shows the maker's logo from "OEM.BIN".

#include "TFBasicSubmit.h"

class TFUpgrade : public TFBasicSubmit {
public:
    TFUpgrade(QWidget* owner, CProject* project);
    bool HasLogo() const;

private:
    QLabel* Image2;
};
