#pragma once
// Points XDG_DATA_HOME at a folder of the test's own while it lives, so that what the program
// keeps (data.db, log/, db.backup/) goes to Dir() = home/Varnel/, which it makes unless told
// not to; the earlier value comes back afterwards.
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "foundation/dirs/UserDataDir.h"

class ScopedDataHome {
public:
    explicit ScopedDataHome(const std::filesystem::path& home, bool make = true) : home_(home) {
        if (const char* old = getenv("XDG_DATA_HOME"))
            previous_ = old;
        setenv("XDG_DATA_HOME", home.c_str(), 1);
        if (make)
            MakeUserDataDir();
    }
    ~ScopedDataHome() {
        if (previous_)
            setenv("XDG_DATA_HOME", previous_->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }
    ScopedDataHome(const ScopedDataHome&) = delete;
    ScopedDataHome& operator=(const ScopedDataHome&) = delete;

    std::filesystem::path Dir() const { return home_ / "Varnel"; }

private:
    std::filesystem::path home_;
    std::optional<std::string> previous_;
};
