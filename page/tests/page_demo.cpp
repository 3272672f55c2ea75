// A small program that shows a page control with two generated blocks, the first one active
// with a selected cell, and saves a picture of the window (argument 1, or page_demo.png in
// the build folder). Run it under a display (xvfb-run -a) to look at the sheet.
#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "foundation/bindings/TivolkBinding.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/output/PageScroll.h"
#include "page/widgets/PageCtrl.h"
#include "platform/ui/QtInputState.h"
#include "platform/ui/QtMenuHandler.h"
#include "testsupport/FakeLocalData.h"
#include "testsupport/FakeTivolk.h"

namespace {

// Builds the cells from the seed and index alone, so each run shows the same sheet. For
// non-negative seeds a lies in 10..89 and b in 1..9, which keeps every difference positive. Seed 1
// with sign '+' starts with a = 10 + 37 = 47 and b = 1 + 11 % 9 = 3: question "47+3=", answer
// "47+3=50".
CellDataOneSet Generated(const std::wstring& title, int count, int seed, wchar_t sign) {
    CellDataOneSet block;
    block.GetTitleData_OS()->SetText(title, title);
    for (int i = 0; i < count; ++i) {
        const int a = 10 + (seed * 37 + i * 13) % 80, b = 1 + (seed * 11 + i * 7) % 9;
        const int result = sign == L'+' ? a + b : a - b;
        CellBaseData cell;
        const std::wstring question = std::to_wstring(a) + sign + std::to_wstring(b) + L"=";
        cell.SetText(question, question + std::to_wstring(result));
        cell.SetCellTmpltName(L"CellBaseTemplete");
        block.PushData_OS(cell);
    }
    return block;
}

}  // namespace

int main(int argc, char** argv) {
    // Set before QApplication exists, so that fontconfig finds this file when it initialises; the
    // final 1 replaces a value already in the environment.
    setenv("FONTCONFIG_FILE", VARNEL_SOURCE_DIR "/page/fonts/fonts.conf", 1);
    const std::string out = argc > 1 ? argv[1] : PAGE_DEMO_PICTURE;
    QApplication app(argc, argv);
    FakeTivolk bus;
    SetTivolkPtr(&bus);
    FakeLocalData shell;
    // What the shell keeps: blanks in millimetres, the sheet head and its fonts.
    for (const auto& [key, mm] :
         {std::pair{"Top", L"20"}, {"Bottom", L"15"}, {"Left", L"15"}, {"Right", L"15"}})
        shell.values[std::string("PageSettingsData\\Blank\\") + key] = mm;
    shell.values["PageSettingsData\\Font\\HeadTitle\\Size"] = L"6";
    shell.values["PageSettingsData\\Font\\HeadTitle\\Type"] = L"1";
    shell.values["PageSettingsData\\Font\\HeadContent\\Size"] = L"4";
    shell.values["PageSettingsData\\Font\\SectionTitle\\Size"] = L"4";
    shell.values["PageSettingsData\\Font\\SectionTitle\\Type"] = L"1";
    shell.values["PageSettingsData\\Font\\SectionContent\\Size"] = L"4";
    shell.values["PageSettingsData\\Head\\Enable"] = L"1";
    shell.values["PageSettingsData\\Head\\Title"] = L"二年级 口算练习";
    shell.values["PageSettingsData\\Head\\0\\Enable"] = L"1";
    shell.values["PageSettingsData\\Head\\0\\str"] = L"姓名：________";
    shell.values["PageSettingsData\\Head\\1\\Enable"] = L"1";
    shell.values["PageSettingsData\\Head\\1\\str"] = L"得分：________";
    // The values above are filled in before the shell joins the bus and before LoadSettingsData
    // runs.
    shell.SubscribeOn(bus);
    plat::QtInputState input;
    plat::QtMenuHandler menus;

    // Starts as failure: if the window is closed before the timer fires, no picture is saved and
    // the program returns 1. The inner block destroys the window, and the control with it, while
    // the bus is still set.
    int status = 1;
    {
        QWidget window;
        window.resize(960, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is the Qt parent and deletes the control, so there is no delete here.
        auto* control = new CPageCtrl(&window);
        layout->addWidget(control);
        control->OnSetup();
        control->LoadSettingsData();
        window.show();

        CellDataOneSet first = Generated(L"一、口算加法", 24, 1, L'+');
        CellDataOneSet second = Generated(L"二、口算减法", 12, 2, L'-');
        control->AddNewSubjects(&first, nullptr);
        control->AddNewSubjects(&second, nullptr);
        // The selection is made on the block in the page's own list, not on the local variable
        // first. Index 5 lies within its 24 cells.
        CellDataOneSet* active = control->GetPageData().GetAllSet().GetDataBlocks().front();
        active->GotoCell_OS(active->GetCell_OS(5), 1);
        control->OnVScroll(SB_TOP, 0);  // the picture starts at the top of the sheet

        // The callback runs only inside exec, about half a second in, which gives the window time
        // to be laid out and painted. Its reference captures stay valid because exec returns
        // before these locals go out of scope; quit is what ends exec after the picture.
        QTimer::singleShot(500, &app, [&] {
            status = window.grab().save(QString::fromStdString(out)) ? 0 : 1;
            std::printf("%s %s\n", status == 0 ? "saved" : "could not save", out.c_str());
            app.quit();
        });
        app.exec();
    }
    // Cleared only after the window is gone and before the local bus is destroyed, so the global
    // pointer does not outlive the bus.
    SetTivolkPtr(nullptr);
    return status;
}
