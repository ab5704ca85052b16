// LoadFailure: the message boxes that tell the user what a load could not do, in the
// order they are shown. The step that fails fills it; the load's caller shows it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

// Every box of a failure has one OK button.
struct FailureBox {
    std::string text;
    std::string caption;
    MessageIcon icon = IconError;
    bool owned = false;  // stands above the main window
};

using LoadFailure = std::vector<FailureBox>;

void showLoadFailure(const LoadFailure& failure);
