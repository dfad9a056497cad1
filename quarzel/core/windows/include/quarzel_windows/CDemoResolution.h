#pragma once
// The demo's resolution advice: above 640x480 the demo offers to run at 640x480. DoModal gives
// 1 (use 640x480), 3 (use the selected resolution) or 2 (cancel).

#include "afx_widgets/CDialog.h"

class CDemoResolution : public CDialog {
public:
    static constexpr int kUseSelected = 3;

    explicit CDemoResolution(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
};
