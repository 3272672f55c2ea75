#include "rulecommon/output/tests/RuleGen.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/Msg.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/UserDataDir.h"
#include "foundation/records/RHData.h"
#include "foundation/records/RuleExport.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "platform/base/RegularFile.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/ostrel/OperatorText.h"  // DatabaseLocation
#include "rulecommon/ostrel/db_map.h"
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

// What an engine asks of the shell, and what it hands to it (handlers run on the host thread).
class Shell {
public:
    static constexpr const char* kMsgClassName = "RuleGenShell";
    enum Dup { kUnanswered, kOff, kOn };

    explicit Shell(Dup dup) : dup_(dup) {
        msg_.Subscribe<MSG_LOCAL_READ_BOOL, &Shell::OnReadBool>(this);
        msg_.Subscribe<MSG_NOTICE_TEXT, &Shell::OnNotice>(this);
        msg_.Subscribe<MSG_SUBJECTS_READY, &Shell::OnSet>(this);
    }
    ~Shell() { msg_.UnsubscribeAll(); }

    intptr_t OnReadBool(const char*, bool* value) {
        if (dup_ != kUnanswered && value)
            *value = dup_ == kOn;
        return 0;
    }
    intptr_t OnNotice(const std::wstring* text) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (text)
            notices.push_back(*text);
        return 0;
    }
    intptr_t OnSet(CellDataOneSet* set) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int i = 0; set && i < set->GetDataSize_OS(); ++i) {
            CellBaseData* cell = set->GetCell_OS(i);
            problems.emplace_back(cell->GetTimu(0), cell->GetDaan(0));
        }
        return 0;
    }

    std::vector<std::pair<std::wstring, std::wstring>> problems;
    std::vector<std::wstring> notices;

private:
    Dup dup_;
    std::mutex mutex_;
    Msg<Shell> msg_;
};

int Usage(const char* tool) {
    std::fprintf(stderr, "usage: %s RULE_FILE [--dup on|off] [--data-home DIR]\n", tool);
    return 2;
}

// The factory map of the given factories and a map store, handed to every factory while the
// run lasts (what the program's rule head hands them). The store holds the sub-rules a rule
// file carries, when the rule came from one; otherwise it is the map store of the user's data
// folder, when that has a data.db.
class CombinerShell {
public:
    // The sub-rules of a rule file live in the store's cache only: ":memory:" is SQLite's
    // database of one connection, and each write of the store uses a connection of its own, so
    // nothing is written to any file.
    static constexpr const char* kCarriedStore = "SQLITE::memory:";

    CombinerShell(const std::vector<iEngineFactory*>& factories,
                  const std::vector<std::string>* carried) {
        for (iEngineFactory* factory : factories) {
            if (factory)
                map_.emplace(static_cast<RuleGUIId>(factory->GetRuleId()), factory);
        }
        if (carried) {
            store_ = std::make_unique<db_map>(kCarriedStore);
            for (size_t i = 0; i < carried->size(); ++i) {
                if (store_->SaveMapData((*carried)[i]).empty())
                    failed_ = "SubRule_" + std::to_string(i) + " cannot be kept";
            }
        } else {
            const std::string location = DatabaseLocation();
            struct stat info {};
            if (location.size() > 7 && stat(location.c_str() + 7, &info) == 0) {
                store_ = std::make_unique<db_map>(location);
                store_->LoadAll();
            }
        }
        for (const auto& [id, factory] : map_)
            factory->InitShellHelpers(store_.get(), &map_);
    }
    ~CombinerShell() {
        for (const auto& [id, factory] : map_)
            factory->InitShellHelpers(nullptr, nullptr);
    }
    CombinerShell(const CombinerShell&) = delete;
    CombinerShell& operator=(const CombinerShell&) = delete;

    // Why a carried sub-rule could not be kept; "" when all were.
    const std::string& failed() const { return failed_; }

private:
    EngineFactoryMap map_;
    std::unique_ptr<db_map> store_;
    std::string failed_;
};

// A rule to run: the rule text, and the sub-rules of the rule file it came from, if any.
struct RuleInput {
    serialize_utf8 rule;
    std::optional<std::vector<std::string>> carried;
};

// Reads the rule text or rule file at path; false, with the reason in *why, when it is neither.
bool ReadRuleInput(const char* path, RuleInput& input, std::string* why) {
    std::string bytes;
    const int error = plat::ReadRegularFile(path, rule_export::kMaxFileBytes, bytes);
    if (error != 0) {
        *why = std::string("cannot read ") + path + ": " +
               (error == EFBIG ? "larger than " + std::to_string(rule_export::kMaxFileBytes >> 20) +
                                     " MB, the most a rule file holds"
                               : std::string(std::strerror(error)));
        return false;
    }
    if (input.rule.load(bytes) && input.rule.get_name() == "RULE")
        return true;
    const std::optional<std::string> text = rule_export::FileText(bytes);
    serialize_utf8 tree;
    bool tooMany = false;
    const std::optional<rule_export::Parts> parts =
        text && rule_export::LoadTree(*text, tree, &tooMany) ? rule_export::Read(tree)
                                                             : std::nullopt;
    if (tooMany) {
        *why = std::string(path) + ": the rule file holds more than " +
               std::to_string(rule_export::kMaxSubRules) + " sub-rules";
        return false;
    }
    if (!parts) {
        *why = std::string(path) +
               " is not a rule text (a node tree \"RULE\") or a rule file (an export "
               "\"ExportRule\", enciphered)";
        return false;
    }
    if (parts->mainTooLarge) {
        *why = std::string(path) + ": the main rule of the rule file is larger than " +
               std::to_string(2 * rule_export::kMaxSubRule >> 20) + " MB";
        return false;
    }
    if (parts->badSubRule) {
        const std::string bound =
            parts->badSubRuleFault == rule_export::PartFault::kTooLarge
                ? "is larger than " + std::to_string(rule_export::kMaxSubRule >> 20) + " MB"
            : parts->badSubRuleFault == rule_export::PartFault::kTooSmall
                ? "is shorter than " + std::to_string(rule_export::kMinSubRule) + " bytes"
                : std::string("cannot be read");
        *why = std::string(path) + ": SubRule_" + std::to_string(*parts->badSubRule) +
               " of the rule file " + bound;
        return false;
    }
    if (!input.rule.load(parts->mainRule) || input.rule.get_name() != "RULE") {
        *why = std::string(path) + ": the main rule of the rule file is not a rule text";
        return false;
    }
    input.carried = parts->subRules;
    return true;
}

// The rule id the text's head names; 0 when the head does not load.
int HeadRuleId(serialize_utf8& rule) {
    serialize_utf8* head = rule.find_child("RH");
    RHData data;
    try {
        if (!head || !data.Load(head, 0))
            return 0;
    } catch (int) {
        return 0;
    }
    return static_cast<int>(data.RULE_ID);
}

// Runs the engine as the shell's core queue does (the set reaches the shell on the bus);
// the exit status.
int Run(const char* tool, const char* path, serialize_utf8& rule, iEngineFactory& factory) {
    std::string why;
    iEngine* engine = factory.CreateEngine(&rule, &why);
    if (!engine) {
        std::fprintf(stderr, "%s: %s cannot be run: %s\n", tool, path, why.c_str());
        return 1;
    }
    engine->Start();
    engine->m_Task.Wait();
    engine->Output(std::wstring(), std::string(), nullptr);
    factory.DestroyEngine(engine);
    return 0;
}

}  // namespace

int RunRuleGen(const char* tool, int argc, char** argv, const FactoryChooser& choose,
               const std::vector<iEngineFactory*>& rules) {
    // The map store may write data.db: past a file size limit that write fails, as in the
    // program, instead of ending the tool half way.
    signal(SIGXFSZ, SIG_IGN);
    if (argc < 2 || argc % 2 != 0)
        return Usage(tool);
    Shell::Dup dup = Shell::kUnanswered;
    bool dupGiven = false, homeGiven = false;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i], value = argv[i + 1];
        if (option == "--dup" && !dupGiven && (value == "on" || value == "off")) {
            dup = value == "on" ? Shell::kOn : Shell::kOff;
            dupGiven = true;
        } else if (option == "--data-home" && !homeGiven && !value.empty()) {
            // A relative folder is taken from the current one (the data folder's lookup takes
            // an absolute XDG_DATA_HOME only).
            std::error_code error;
            const std::filesystem::path home = std::filesystem::absolute(value, error);
            if (error) {
                std::fprintf(stderr, "%s: %s: %s\n", tool, value.c_str(), error.message().c_str());
                return 1;
            }
            setenv("XDG_DATA_HOME", home.c_str(), 1);
            homeGiven = true;
        } else {
            return Usage(tool);
        }
    }
    const char* path = argv[1];

    RuleInput input;
    std::string why;
    if (!ReadRuleInput(path, input, &why)) {
        std::fprintf(stderr, "%s: %s\n", tool, why.c_str());
        return 1;
    }
    serialize_utf8& rule = input.rule;
    iEngineFactory* factory = choose(HeadRuleId(rule), why);
    if (!factory) {
        std::fprintf(stderr, "%s: %s cannot be run: %s\n", tool, path, why.c_str());
        return 1;
    }

    static StderrLog log;
    SetLogInstance(&log);
    iTivolkProxy* bus = GetTivolkPtr();
    if (!bus) {
        std::fprintf(stderr, "%s: the service library of the program folder did not load\n", tool);
        return 1;
    }
    int status = 0;
    {
        QueueHost host(bus);
        bus->SetHostWnd(&host);
        {
            Shell shell(dup);
            CombinerShell combiners(rules, input.carried ? &*input.carried : nullptr);
            if (!combiners.failed().empty()) {
                std::fprintf(stderr, "%s: %s: %s\n", tool, path, combiners.failed().c_str());
                status = 1;
            } else {
                status = Run(tool, path, rule, *factory);
            }
            host.Flush();
            for (const auto& [question, answer] : shell.problems)
                std::printf("%s\t%s\n", ToUtf8(question).c_str(), ToUtf8(answer).c_str());
            for (const std::wstring& notice : shell.notices)
                std::fprintf(stderr, "%s\n", ToUtf8(notice).c_str());
            std::fflush(stdout);
        }
        host.Stop();         // no delivery through the proxy released next
        ReleaseTivolkPtr();  // the bus ends before the host object it may still call
    }
    SetLogInstance(nullptr);
    return status;
}
