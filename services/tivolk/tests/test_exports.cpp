/*
 * Loads the tivolk library by path, resolves its two factory functions by name, and checks that
 * instances can be made and deleted through those pointers alone.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "interfaces/iTivolkProxy.h"

namespace {

std::string LibraryPath() {
    return std::string(VARNEL_BIN_DIR) + "/libTivolk.so";
}

}  // namespace

TEST(TivolkExports, LoadsByPathAndMakesInstances) {
    void* lib = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto newInstance = reinterpret_cast<NewInstanceFn>(dlsym(lib, "NewInstance"));
    auto deleteInstance = reinterpret_cast<DeleteInstanceFn>(dlsym(lib, "DeleteInstance"));
    ASSERT_NE(newInstance, nullptr);
    ASSERT_NE(deleteInstance, nullptr);

    iTivolkProxy* a = newInstance();
    iTivolkProxy* b = newInstance();
    ASSERT_NE(a, nullptr);
    // Both instances are alive here, so equal pointers would mean one shared object deleted twice
    // below.
    ASSERT_NE(a, b);
    deleteInstance(nullptr);  // ignored
    deleteInstance(a);
    deleteInstance(b);
    dlclose(lib);
}
