#pragma once
// What the page library's benchmarks share: one offscreen QGuiApplication for the program with
// the project's font aliases, made on first use, and a page of A4 paper at 96 DPI whose page
// library reaches a stand-in bus and shell stores.
#include <QGuiApplication>
#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "page/model/PageData.h"
#include "testsupport/FakeLocalData.h"
#include "testsupport/FakeTivolk.h"

// The program's application, named by the benchmark program's name.
inline void EnsureGuiApplication(const char* program) {
    static std::unique_ptr<QGuiApplication> app = [program] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("FONTCONFIG_FILE", VARNEL_SOURCE_DIR "/page/fonts/fonts.conf", 1);
        static int argc = 1;
        static std::string name = program;
        static char* argv[] = {name.data(), nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

class BenchPage {
public:
    explicit BenchPage(const char* program) {
        EnsureGuiApplication(program);
        SetTivolkPtr(&bus);
        shell.SubscribeOn(bus);
        page = std::make_unique<PageData>();
        page->InitGeometry(96, 96);
    }
    ~BenchPage() {
        page.reset();
        SetTivolkPtr(nullptr);
    }
    BenchPage(const BenchPage&) = delete;
    BenchPage& operator=(const BenchPage&) = delete;

    FakeTivolk bus;
    FakeLocalData shell;
    std::unique_ptr<PageData> page;
};
