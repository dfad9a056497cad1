#pragma once
// The message-box service of the visual half: real Qt message boxes, modal, owned by the given
// window or else by the active one; Ctrl+C in a box copies its caption, text and buttons.

#include "afx/MessageBox.h"

class QtMessageBoxService final : public MessageBoxService {
public:
    int show(const void* owner, const char* text, const char* caption, UINT style) override;
};
