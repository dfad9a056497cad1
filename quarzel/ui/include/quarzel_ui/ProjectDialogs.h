#pragma once
// The project's small dialogs: the testing options and the project description. The caller sets
// their values, runs them and takes the values back only after OK.

#include "afx_widgets/CDialog.h"

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class Options : public CDialog {
public:
    // In this order: benchmark looping, title screens off, repeat count, demo looping, music off.
    struct Words {
        uint32_t benchmarkLooping = 0;
        uint32_t titleScreensOff = 0;
        uint32_t repeatCount = 1;
        uint32_t demoLooping = 0;
        uint32_t musicOff = 0;
    };
    static constexpr uint32_t kMaxRepeatCount = 1000000000;

    explicit Options(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    // The up-down control: a negative step (its up arrow) raises the count, a positive one
    // lowers it, never below 1.
    void stepRepeatCount(int delta);

    Words words;

protected:
    // The repeat count must lie in 1..1000000000; otherwise the range message and the dialog
    // stays open.
    void accept() override;

private:
    QCheckBox* m_benchmarkLooping;
    QCheckBox* m_titlesOff;
    QCheckBox* m_demoLooping;
    QCheckBox* m_musicOff;
    QLineEdit* m_repeat;
};

class ProjectName : public CDialog {
public:
    explicit ProjectName(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    std::string name;
    std::string comments;

private:
    QLineEdit* m_name;
    QPlainTextEdit* m_comments;
};
