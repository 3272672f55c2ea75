#include "app/shell/LeaveSheet.h"

#include "platform/runtime/MessageBox.h"

LeaveSheet::LeaveSheet(std::function<bool()> save) : save_(std::move(save)) {}

void LeaveSheet::Kept(std::string sheetText) {
    baseline_ = std::move(sheetText);
}

bool LeaveSheet::Modified(const std::string& sheetText) const {
    return !sheetText.empty() && sheetText != baseline_;
}

LeaveSheet::Outcome LeaveSheet::Leave(const std::string& sheetText) {
    if (!Modified(sheetText))
        return Outcome::kUnchanged;
    switch (plat::MessageBox(kUnsavedText, kUnsavedCaption,
                             plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION)) {
        case plat::IDYES:
            // The save takes the baseline from what it stored: a sheet that changed while
            // the question or the naming was open is kept as it was stored.
            return save_ && save_() ? Outcome::kSaved : Outcome::kStayed;
        case plat::IDNO:
            return Outcome::kDiscarded;
        default:
            return Outcome::kStayed;
    }
}
