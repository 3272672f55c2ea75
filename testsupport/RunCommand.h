#pragma once
// Tests that check a file with a command-line tool (pdfinfo, pdftotext, sqlite3) read what the
// tool prints.
#include <cstdio>
#include <memory>
#include <string>

// What the shell command prints on standard output ("" when it cannot be started).
inline std::string RunCommand(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t n;
    while (pipe && (n = fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
        out.append(buffer, n);
    return out;
}
