#pragma once
// Tests of a rule plug-in as the program loads it: the plug-in alone in a fresh program
// folder, found there by the rule family libTalvery.so of the build's program folder; and
// rule_gen (a tool of the build's program folder) running a rule text headless. A test that
// includes this links the rule interface, the rule family's contract and the module loader.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "platform/base/ModuleLoader.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/interface/iRule.h"
#include "testsupport/TempDir.h"

// The rule family's key of a rule: its rule id.
inline int RuleIdOfRule(void* rule) {
    return static_cast<iRule*>(rule)->GetRuleGUIId();
}

// The plug-in `library` ("libPravik.so") copied into a fresh folder, the plug-in loaded from
// there and the rule family loaded from the build's program folder; both modules are released
// when it ends. A member that did not load is null.
class RulePluginFolder {
public:
    RulePluginFolder(const std::string& library, const std::string& prefix) : dir_(prefix) {
        std::filesystem::copy_file(std::filesystem::path(VARNEL_BIN_DIR) / library,
                                   dir_.path() / library);
        family = plat::LoadModule(VARNEL_BIN_DIR "/libTalvery.so");
        create = plat::ModuleEntryAs<TalveryCreateFn>(family, "CreateDllInstance");
        destroy = plat::ModuleEntryAs<TalveryDestroyFn>(family, "DestroyDllInstance");
        plugin = plat::LoadModule((dir_.path() / library).string());
    }
    ~RulePluginFolder() {
        plat::ReleaseModule(plugin);
        plat::ReleaseModule(family);
    }
    RulePluginFolder(const RulePluginFolder&) = delete;
    RulePluginFolder& operator=(const RulePluginFolder&) = delete;

    // The plug-in's entry point of that name, as the type Fn; null when it has none.
    template <class Fn>
    Fn Entry(const char* name) const {
        return plat::ModuleEntryAs<Fn>(plugin, name);
    }
    // The rules the family makes from the folder for the parent, keyed by rule id.
    const TalveryRuleMap* CreateRules(QWidget* parent) const {
        return create((dir_.path() / "libTalvery.so").wstring(), parent, &RuleIdOfRule);
    }

    void* family = nullptr;
    TalveryCreateFn create = nullptr;
    TalveryDestroyFn destroy = nullptr;
    void* plugin = nullptr;

private:
    TempDir dir_;
};

// What rule_gen printed for a rule text.
struct RuleGenRun {
    int status = -1;              // its exit status; -1 when it did not exit
    std::string printed;          // standard output
    std::set<std::string> lines;  // the lines of standard output
    std::string errors;           // standard error
};

// Runs rule_gen on the rule text (written to a file of a fresh folder) with "--dup off" and
// the further `options` (" --data-home DIR"), if any.
inline RuleGenRun RunRuleGen(const std::string& ruleText, const std::string& prefix,
                             const std::string& options = std::string()) {
    TempDir dir(prefix);
    const std::string path = (dir.path() / "rule.txt").string();
    std::ofstream(path, std::ios::binary) << ruleText;
    const std::string command = std::string(VARNEL_BIN_DIR) + "/rule_gen " + path + " --dup off" +
                                options + " 2>" + (dir.path() / "err.txt").string();
    RuleGenRun run;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return run;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        run.printed.append(buffer, n);
    const int status = pclose(out);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;  // -1: ended by a signal
    std::istringstream in(run.printed);
    for (std::string line; std::getline(in, line);)
        run.lines.insert(line);
    std::ifstream err(dir.path() / "err.txt");
    run.errors.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}
