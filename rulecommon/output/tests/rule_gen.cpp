// rule_gen RULE_FILE [--dup on|off] [--data-home DIR]
//
// Runs any rule's engine headless (RuleGen.h): the rule plug-ins that the rule family names
// are loaded from the program folder, and the one whose engine factory has the rule id of the
// text's head runs it. A plug-in that does not load or has no factory is skipped. The section
// combiner is refused: its engine hands each section to a block of the program's result page,
// which a headless run does not have.
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/ModuleLoader.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/tests/RuleGen.h"

namespace {

std::filesystem::path ProgramFolder() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return std::filesystem::path(std::string(path, static_cast<size_t>(n))).parent_path();
}

// The factories of the plug-ins of the program folder (their modules stay loaded).
std::vector<iEngineFactory*> LoadFactories() {
    std::vector<iEngineFactory*> factories;
    const std::filesystem::path folder = ProgramFolder();
    for (const char* name : kRulePlugins) {
        const std::filesystem::path file = folder / name;
        std::error_code error;
        if (!std::filesystem::exists(file, error))
            continue;
        void* module = plat::LoadModule(file.string());
        auto get = plat::ModuleEntryAs<GetEngineFactoryFn>(module, kGetEngineFactoryName);
        if (iEngineFactory* factory = get ? get() : nullptr)
            factories.push_back(factory);
        else
            plat::ReleaseModule(module);
    }
    return factories;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<iEngineFactory*> factories = LoadFactories();
    auto choose = [&factories](int ruleId, std::string& why) -> iEngineFactory* {
        if (ruleId == 0) {
            why = "the rule head names no rule";
            return nullptr;
        }
        if (ruleId == RULE_SECTION_COMBINER) {
            why =
                "the section combiner cannot run headless: it hands each section to a block of "
                "the program's result page";
            return nullptr;
        }
        for (iEngineFactory* factory : factories)
            if (factory->GetRuleId() == ruleId)
                return factory;
        why = "no rule plug-in of the program folder runs rule " + std::to_string(ruleId);
        return nullptr;
    };
    return RunRuleGen("rule_gen", argc, argv, choose, factories);
}
