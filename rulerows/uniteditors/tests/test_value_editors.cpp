/*
 * Runs the default rate and range editors against a modal stub that fills in or cancels each
 * dialog, then loads libLumdar.so to check the symbols it exports. Answer carries the stub's
 * orders and what it saw.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QSpinBox>
#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rulerows/uniteditors/CUnitEdit.h"
#include "rulerows/uniteditors/UnitValueEditors.h"
#include "rulerows/uniteditors/tests/EditorTestSupport.h"

namespace {

class ValueEditorsTest : public WithNotices {};

// Runs each dialog through the body, or cancels it.
struct Answer {
    int runs = 0;
    bool cancel = false;
    int mode = 0;
};

TEST_F(ValueEditorsTest, RatesAndRangesAreEditedWithLumdarsDialogsByDefault) {
    Answer answer;
    plat::ModalRunnerStub runner([&](QDialog& d) {
        ++answer.runs;
        if (answer.cancel)
            return static_cast<int>(plat::IDCANCEL);
        // The dialog's type tells which editor opened it.
        if (auto* value = dynamic_cast<CZYLSValueDlg*>(&d)) {
            ControlOf<QSpinBox>(*value, CZYLSValueDlg::IDC_INTEGER)->setValue(60);
            Click(*value, plat::IDOK);
        } else if (auto* range = dynamic_cast<CLumdarDlg*>(&d)) {
            answer.mode = range->GetMode();
            Click(*range, CLumdarDlg::IDC_FRACTION_KIND);
            Click(*range, plat::IDOK);
        }
        return d.result();
    });
    const UnitValueEditors editors = LumdarValueEditors();
    YLS rate(1);
    YLSRange range(ZSRange(1, 10));
    EXPECT_TRUE(editors.editRate(nullptr, rate));
    EXPECT_EQ(rate.GetText(), L"60");
    EXPECT_TRUE(editors.editRange(nullptr, range));
    EXPECT_EQ(answer.mode, CLumdarDlg::kRange);
    EXPECT_EQ(range.Kind(), 3);

    answer.cancel = true;
    EXPECT_FALSE(editors.editRate(nullptr, rate));
    EXPECT_FALSE(editors.editRange(nullptr, range));
    EXPECT_EQ(rate.GetText(), L"60");
    EXPECT_EQ(range.Kind(), 3);
    // Two accepted runs and two cancelled ones.
    EXPECT_EQ(answer.runs, 4);

    // The unit set editor made without editors uses them: its rate and range buttons work.
    CUnitEdit dialog(nullptr);
    EXPECT_TRUE(ControlOf<QWidget>(dialog, CUnitEdit::IDC_RATE)->isEnabled());
    EXPECT_TRUE(ControlOf<QWidget>(dialog, CUnitEdit::IDC_RANGE)->isEnabled());
    // The stub still cancels here, yet the run is counted, which proves that the button opened a
    // dialog.
    Click(dialog, CUnitEdit::IDC_RATE);
    EXPECT_EQ(answer.runs, 5);
}

TEST(LumdarLibrary, ExportsTheUnitEditorsAndTheFormulaRows) {
    const std::string path = std::string(VARNEL_BIN_DIR) + "/libLumdar.so";
    // RTLD_NOW resolves undefined functions at load, so a missing one fails here and not at a
    // later call.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << dlerror();
    // These are mangled type information names; a dynamic_cast to such a class from another module
    // needs them exported.
    for (const char* type : {"_ZTI9CUnitEdit", "_ZTI14CUnitConvRowUI", "_ZTI16CUnitConvElement",
                             "_ZTI11CFormulaRow", "_ZTI10CLumdarDlg"})
        EXPECT_NE(dlsym(lib, type), nullptr) << type;
    // The mangled name encodes the empty parameter list, so adding a parameter to
    // LumdarValueEditors changes it.
    EXPECT_NE(dlsym(lib, "_Z18LumdarValueEditorsv"), nullptr);
}

}  // namespace
