#include <gtest/gtest.h>

#include <typeinfo>

#include "platform/base/ModuleLoader.h"

namespace {

class iProbe;  // opaque here: the test only carries the pointers between the modules

// Two modules loaded as the program loads its modules (RTLD_LOCAL, by path), both linked to a
// third that owns one interface and one exception type (see modules/probe.h).
// - An object made in one module is cast in the other, to the owned interface and to a
//   header-only one, and an exception thrown in one is caught in the other, of both kinds.
// - The owned type's information is one object shared by both modules; the header-only type's
//   is a copy per module (hidden in each), and still every cast and catch works: the C++
//   library compares type information by mangled name, not by address (names are not merged
//   on this platform; platform/runtime/PlatformRt.h refuses to build where they are).
TEST(CrossModule, CastsAndCatchesAcrossModulesLoadedLocally) {
    void* maker = plat::LoadModule(VARNEL_TESTS_DIR "/libProbeMaker.so");
    void* user = plat::LoadModule(VARNEL_TESTS_DIR "/libProbeUser.so");
    ASSERT_TRUE(maker && user);
    using TypeFn = const std::type_info* (*)();
    auto make = plat::ModuleEntryAs<iProbe* (*)(int)>(maker, "ProbeMake");
    auto free = plat::ModuleEntryAs<void (*)(iProbe*)>(maker, "ProbeFree");
    auto raise = plat::ModuleEntryAs<void (*)(int)>(maker, "ProbeRaise");
    auto raiseLocal = plat::ModuleEntryAs<void (*)(int)>(maker, "ProbeRaiseLocal");
    auto twice = plat::ModuleEntryAs<int (*)(iProbe*)>(user, "ProbeTwice");
    auto valueOfLocal = plat::ModuleEntryAs<int (*)(iProbe*)>(user, "ProbeValueOfLocal");
    auto catchIn = plat::ModuleEntryAs<int (*)(void (*)(int), int)>(user, "ProbeCatch");
    ASSERT_TRUE(make && free && raise && raiseLocal && twice && valueOfLocal && catchIn);

    iProbe* made = make(21);
    EXPECT_EQ(twice(made), 42);
    EXPECT_EQ(valueOfLocal(made), 21);
    free(made);
    EXPECT_EQ(catchIn(raise, 7), 7);
    EXPECT_EQ(catchIn(raiseLocal, 8), -8);

    const std::type_info* ownedInMaker = plat::ModuleEntryAs<TypeFn>(maker, "ProbeOwnedType")();
    const std::type_info* ownedInUser = plat::ModuleEntryAs<TypeFn>(user, "ProbeOwnedType")();
    const std::type_info* localInMaker = plat::ModuleEntryAs<TypeFn>(maker, "ProbeLocalType")();
    const std::type_info* localInUser = plat::ModuleEntryAs<TypeFn>(user, "ProbeLocalType")();
    EXPECT_EQ(ownedInMaker, ownedInUser);  // exported once, by the owner
    EXPECT_NE(localInMaker, localInUser);  // one hidden copy per module
    EXPECT_TRUE(*localInMaker == *localInUser);
    plat::ReleaseModule(user);
    plat::ReleaseModule(maker);
}

}  // namespace
