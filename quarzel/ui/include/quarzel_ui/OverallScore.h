#pragma once
// The score dialog after a benchmark: the overall and the CPU score, and the ways on from
// there (save the project, Tallyview, Peerscope, hardware upgrade).

#include "afx_widgets/CDialog.h"

#include <functional>
#include <string>

class CQuarzelDoc;

// "%u" of the shown amount + 0.5, or "N/A" when the amount is not above 0.
std::string scoreText(double shownAmount);

class OverallScore : public CDialog {
public:
    // saveProject: saves the document under a name the user picks; editDescription: the project
    // window's description dialog (none: the button stays disabled).
    OverallScore(CQuarzelDoc& document, std::function<void()> saveProject, std::function<void()> editDescription = nullptr);

    QString overallText() const;
    QString cpuText() const;

private:
    CQuarzelDoc& m_document;
};
