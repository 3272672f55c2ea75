// integer_gen RULE_FILE [--dup on|off]
//
// Runs the integer rule's engine on a rule text ("RULE" with "RH" and "CORE", as the rule head
// writes it; its problem type chooses the layout) on every worker of the service library in
// the program folder, and prints the problems one a line as question, a tab and answer
// (UTF-8), then the shortfall notice, if any, on standard error. --dup answers the shell's
// question whether repeats are allowed; without it nobody answers (repeats are then allowed).
// A rule text that cannot be read or run gives a message and exit status 1; bad usage 2.
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/LogBinding.h"
#include "foundation/TivolkBinding.h"
#include "foundation/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/CellDataOneSet.h"
#include "rules/kaldur/ZZSEngine.h"
#include "testsupport/QueueHost.h"

namespace {

// Without the logger library the foundation's log lines go to stderr.
class StderrLog final : public iLog {
public:
    void LogA(const wchar_t* level, const char* format, va_list args) override {
        std::fprintf(stderr, "[%ls] ", level);
        std::vfprintf(stderr, format, args);
        std::fputc('\n', stderr);
    }
    void LogW(const wchar_t* level, const wchar_t* format, va_list args) override {
        wchar_t text[1024];
        std::vswprintf(text, sizeof text / sizeof text[0], format, args);
        std::fprintf(stderr, "[%ls] %s\n", level, ToUtf8(text).c_str());
    }
};

// What the engine asks of and hands to the shell.
class Shell final : public iMsg {
public:
    enum Dup { kUnanswered, kOff, kOn };
    explicit Shell(Dup dup) : dup_(dup) {}

    intptr_t Run(unsigned int id, uintptr_t wparam, intptr_t lparam, int&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        switch (id) {
            case MSG_LOCAL_READ_BOOL:
                if (dup_ != kUnanswered)
                    *reinterpret_cast<bool*>(lparam) = dup_ == kOn;
                break;
            case MSG_NOTICE_TEXT:
                notices.push_back(*reinterpret_cast<const std::wstring*>(wparam));
                break;
            case MSG_SUBJECTS_READY: {
                auto* set = reinterpret_cast<CellDataOneSet*>(wparam);
                for (int i = 0; i < set->GetDataSize_OS(); ++i) {
                    CellBaseData* cell = set->GetCell_OS(i);
                    problems.emplace_back(cell->GetTimu(0), cell->GetDaan(0));
                }
                break;
            }
            default:
                break;
        }
        return 0;
    }
    void Reset() override {}

    std::vector<std::pair<std::wstring, std::wstring>> problems;
    std::vector<std::wstring> notices;

private:
    Dup dup_;
    std::mutex mutex_;
};

int Usage() {
    std::fputs("usage: integer_gen RULE_FILE [--dup on|off]\n", stderr);
    return 2;
}

struct EngineDeleter {
    void operator()(ZZSEngine* engine) const { iEngine::Destroy(engine); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 4)
        return Usage();
    Shell::Dup dup = Shell::kUnanswered;
    if (argc == 4) {
        const std::string option = argv[2], value = argv[3];
        if (option != "--dup" || (value != "on" && value != "off"))
            return Usage();
        dup = value == "on" ? Shell::kOn : Shell::kOff;
    }
    const char* path = argv[1];

    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "integer_gen: cannot read %s\n", path);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    serialize_utf8 rule;
    if (!rule.load(text) || rule.get_name() != "RULE") {
        std::fprintf(stderr, "integer_gen: %s is not a rule text (a node tree \"RULE\")\n", path);
        return 1;
    }

    static StderrLog log;
    SetLogInstance(&log);
    iTivolkProxy* bus = GetTivolkPtr();
    if (!bus) {
        std::fprintf(stderr,
                     "integer_gen: the service library of the program folder did not load\n");
        return 1;
    }
    int status = 0;
    {
        QueueHost host(bus);
        bus->SetHostWnd(&host);
        Shell shell(dup);
        bus->Subscribe(MSG_NOTICE_TEXT, &shell);
        bus->Subscribe(MSG_SUBJECTS_READY, &shell);
        bus->Subscribe(MSG_LOCAL_READ_BOOL, &shell);
        {
            std::unique_ptr<ZZSEngine, EngineDeleter> engine(new ZZSEngine());
            if (!engine->Init(&rule)) {
                std::fprintf(stderr, "integer_gen: %s cannot be run: %s\n", path,
                             engine->GetInitError().c_str());
                status = 1;
            } else {
                engine->Start();
                engine->m_Task.Wait();
                engine->Output(std::wstring(), std::string(), nullptr);
            }
        }
        host.Flush();
        for (const auto& [question, answer] : shell.problems)
            std::printf("%s\t%s\n", ToUtf8(question).c_str(), ToUtf8(answer).c_str());
        for (const std::wstring& notice : shell.notices)
            std::fprintf(stderr, "%s\n", ToUtf8(notice).c_str());
        std::fflush(stdout);
        bus->Unsubscribe(MSG_NOTICE_TEXT, &shell);
        bus->Unsubscribe(MSG_SUBJECTS_READY, &shell);
        bus->Unsubscribe(MSG_LOCAL_READ_BOOL, &shell);
        ReleaseTivolkPtr();  // the bus ends before its host
    }
    SetLogInstance(nullptr);
    return status;
}
