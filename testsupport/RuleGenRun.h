#pragma once
// rule_gen (a tool of the build's program folder) running a rule text headless, as the rules'
// tests run it.
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

#include "testsupport/TempDir.h"

// What rule_gen printed for a rule text.
struct RuleGenRun {
    int status = -1;              // its exit status; -1 when it did not exit
    std::string printed;          // standard output
    std::set<std::string> lines;  // the lines of standard output
    std::string errors;           // standard error
};

// Runs rule_gen on the rule text or rule file (its bytes written to a file of a fresh folder)
// with "--dup off" and the further `options` (" --data-home DIR"), if any; in the folder
// `workingFolder` when one is given.
inline RuleGenRun RunRuleGen(const std::string& ruleText, const std::string& prefix,
                             const std::string& options = std::string(),
                             const std::filesystem::path& workingFolder = {}) {
    TempDir dir(prefix);
    const std::string path = (dir.path() / "rule.txt").string();
    std::ofstream(path, std::ios::binary) << ruleText;
    const std::string command =
        (workingFolder.empty() ? std::string() : "cd '" + workingFolder.string() + "' && ") +
        std::string(VARNEL_BIN_DIR) + "/rule_gen " + path + " --dup off" + options + " 2>" +
        (dir.path() / "err.txt").string();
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
