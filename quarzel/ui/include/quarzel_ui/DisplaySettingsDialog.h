#pragma once
// "Display and CPU Settings": the rendering platform, the screen mode, the z-buffer, the frame
// buffers and the CPU optimisation of a project, every choice fitted at once to what the chosen
// accelerator offers within its video memory. The driver is initialised only while a choice is
// fitted. OK asks before settings that changed clear the project's results.

#include "afx_widgets/CDialog.h"
#include "quarzel_hardware/DisplaySettingsFit.h"

#include <functional>

class CQuarzelDoc;
class P_DriverCaps;
class QComboBox;
class QLabel;

class DisplaySettingsDialog : public CDialog {
public:
    DisplaySettingsDialog(CQuarzelDoc& document, QWidget* parent = nullptr);

    // Set before DoModal, read after OK. fit.driver none: the on-board accelerator, else the
    // external one.
    DisplaySettingsFit fit;
    int cpuChoice = 0;

    // Without an offered accelerator: "No rendering platforms found!" and Cancel.
    BOOL OnInitDialog() override;

    QComboBox* combo(int id) const;
    QString text(int id) const;
    // The selection handlers of the combo boxes (1009, 1010, 1012, 1014, 1016).
    void selectionChanged(int id);

protected:
    void accept() override;

private:
    // Runs the fits with the driver initialised; a failure is reported and ends the dialog.
    bool fitWithDriver(const std::function<void(const P_DriverCaps&, unsigned memory)>& fits);
    void fill(int id, const FitChoices& choices);
    void showTexts();

    CQuarzelDoc& m_document;
    DisplaySettingsFit m_atOpening;
    int m_cpuAtOpening = 0;
    unsigned m_videoMemory = 0;
    unsigned m_textureMemory = 0;
    QComboBox* m_platform;
    QComboBox* m_mode;
    QComboBox* m_zBuffer;
    QComboBox* m_buffers;
    QComboBox* m_cpu;
    QLabel* m_totalMemory;
    QLabel* m_usedMemory;
    QLabel* m_textureMemoryText;
    QLabel* m_textureFormat;
    bool m_filling = false;
};
