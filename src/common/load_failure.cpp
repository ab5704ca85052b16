/*
 * Shows a failure's boxes one after another, in list order.
 */
#include "common/load_failure.h"

void showLoadFailure(const LoadFailure& failure) {
    for (const FailureBox& box : failure)
        platformMessageBox(box.text.c_str(), box.caption.c_str(), box.icon, ButtonsOk, box.owned);
}
